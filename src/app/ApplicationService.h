#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// One Lumetta per session: the first instance owns the bus name and takes the
// files of later launches and of D-Bus activations (org.freedesktop.Application).
class ApplicationService : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static const QString serviceName;
    static const QString objectPath;

    explicit ApplicationService(QObject* owner);

    // Registers this process; false when the session bus is unreachable or
    // another instance already owns the name.
    bool registerOnSessionBus();

    // Hands paths to the running instance; true when it took them.
    static bool forwardToRunningInstance(const QStringList& paths);

    std::function<void(const QStringList& paths)> onOpen;
    std::function<void()> onActivate;

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData);
};

/*
 * Keeps one instance per session over the D-Bus session bus, exporting the freedesktop Application
 * interface. At start-up a process either registers the bus name and its object, or forwards its
 * paths to the instance already holding the name. Forwarded paths go as Open with file URIs, or as
 * Activate when there are none. An incoming Open keeps only local files, then calls onOpen and
 * onActivate, skipping any callback left unset.
 */
#include "ApplicationService.h"

#include "platform/FilePath.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

const QString ApplicationService::serviceName = QStringLiteral("io.lumetta.Lumetta");
const QString ApplicationService::objectPath = QStringLiteral("/io/lumetta/Lumetta");

ApplicationService::ApplicationService(QObject* owner) : QDBusAbstractAdaptor(owner) {}

bool ApplicationService::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerService(serviceName))
        return false;
    // The object exported is the adaptor's parent; the bus serves this adaptor's interface on it.
    return bus.registerObject(objectPath, parent());
}

bool ApplicationService::forwardToRunningInstance(const QStringList& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(serviceName))
        return false;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(FilePath::toURL(FilePath::absolute(path)).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, QStringLiteral("org.freedesktop.Application"),
                                                       uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (uris.isEmpty())
        call << QVariantMap();
    else
        call << uris << QVariantMap();
    // The call blocks for up to 5000 ms. Only a real reply counts, so an error reply or a timeout
    // returns false.
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

void ApplicationService::Activate(const QVariantMap&)
{
    if (onActivate)
        onActivate();
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap&)
{
    // Only local files: a URI of another scheme names nothing we can browse.
    QStringList paths;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths.append(FilePath::fromURL(url));
    }
    if (onOpen)
        onOpen(paths);
    if (onActivate)
        onActivate();
}

// The call is accepted, and no action is run.
void ApplicationService::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

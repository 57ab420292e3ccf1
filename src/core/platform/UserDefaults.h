#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// The user's settings ("Lumetta"/"Lumetta"). Values of the wrong kind read as absent,
// so callers fall back to their defaults.
class UserDefaults {
public:
    UserDefaults();

    std::optional<int> integer(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    QStringList texts(const QString& key) const;
    QByteArray bytes(const QString& key) const;
    // File paths. The settings file is text and would lose the bytes of a name
    // that is not UTF-8; such a path is kept as its file URL instead.
    std::optional<QString> path(const QString& key) const;
    QStringList paths(const QString& key) const;

    void set(const QString& key, const QVariant& value);
    // Absent removes the key.
    void set(const QString& key, const std::optional<QString>& value);
    void setPath(const QString& key, const QString& path);
    void setPaths(const QString& key, const QStringList& paths);
    void remove(const QString& key);

private:
    mutable QSettings m_settings;
};

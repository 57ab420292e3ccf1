#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The update feed: what the publisher offers as the newest build.
struct UpdateManifest {
    QString version;
    QString url;
    QString sha256;
    std::optional<qint64> size;
    std::optional<QString> notes;
    std::optional<QString> minSystemVersion;
    std::optional<QString> publishedAt;

    // The whole document or nothing: a required member missing or of the wrong
    // JSON type, or an optional one of the wrong type, fails it.
    static std::optional<UpdateManifest> decode(const QByteArray& json);
    // The same member names; absent optional members are left out.
    QByteArray encode() const;

    // The archive's address when `url` is an https address (scheme written in
    // lower case, exactly); anything else gives none.
    std::optional<QUrl> downloadURL() const;

    bool operator==(const UpdateManifest&) const = default;
};

#pragma once

#include <QHash>
#include <QString>

// The ratings file: one JSON object mapping canonical image paths to 1...5.
// A file that exists but cannot be read or decoded still holds someone's
// ratings: before the first save would replace it, it is moved aside as
// "<name>.corrupt-<timestamp>".
class RatingsFile {
public:
    explicit RatingsFile(const QString& path);

    // The ratings in the file; members outside 1...5 are dropped. Empty when
    // the file is missing, unreadable or not an object of whole numbers.
    QHash<QString, int> load();

    // Replaces the file durably and atomically, creating its folder. Failures
    // leave the old file in place and are not reported.
    void save(const QHash<QString, int>& ratings);

private:
    bool moveAsideUnreadable();

    QString m_path;
    bool m_unreadable = false;
};

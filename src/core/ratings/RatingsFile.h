#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// The ratings file: one JSON object mapping canonical image paths to 1...5.
// Several processes may share it, so a save writes only this process's own
// changes: under an advisory lock on "<name>.lock" it reads what is on disk
// now, applies the changes and writes the result back. A file that exists
// but cannot be read or decoded still holds someone's ratings: before the
// first save would replace it, it is moved aside as "<name>.corrupt-<timestamp>".
class RatingsFile {
public:
    // Per key: the new rating 1...5, or 0 when the rating was cleared.
    using Changes = QHash<QString, int>;

    explicit RatingsFile(const QString& path);

    // The ratings in the file; members outside 1...5 are dropped. Empty when
    // the file is missing, unreadable or not an object of whole numbers.
    QHash<QString, int> load();

    struct SaveResult {
        bool saved = false;
        // Set when the file held ratings saved by other processes: all the
        // ratings now in the file, theirs and ours.
        std::optional<QHash<QString, int>> merged;
    };

    // Applies `changes` to the file durably and atomically, creating its
    // folder. `known` gives everything this process holds; it stands in for a
    // file that is missing or cannot be decoded. When the file cannot be
    // written, the old file stays as it was.
    SaveResult save(const Changes& changes, const std::function<QHash<QString, int>()>& known);

private:
    struct Stamp {
        ino_t inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const QByteArray& nativePath);
    std::optional<QHash<QString, int>> read(bool& unreadable) const;
    bool moveAsideUnreadable();

    QString m_path;
    bool m_unreadable = false;
    // The file as this process last read or wrote it: while it stays so,
    // nobody else changed it and a save need not read it again.
    std::optional<Stamp> m_lastSeen;
    QHash<QString, int> m_lastContents;
};

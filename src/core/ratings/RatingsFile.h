#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// A file of one value per image (the ratings, the colour labels): one JSON
// object mapping canonical image paths to whole numbers, none of them 0 (0 is
// no value). Members outside the file's range are skipped, never a reason to
// drop the others, so a version that knows fewer values still reads the rest.
// Several processes may share it, so a save writes only this process's own
// changes: under an advisory lock on "<name>.lock" it reads what is on disk
// now, applies the changes and writes the result back. A file that exists
// but cannot be read or decoded still holds someone's ratings: before the
// first save would replace it, it is moved aside as "<name>.corrupt-<timestamp>".
class RatingsFile {
public:
    // Per key: the new value, or 0 when it was cleared.
    using Changes = QHash<QString, int>;

    // The values the file keeps, 0 aside: ratings -1...5, labels 1...5.
    struct Range {
        int lowest = 1;
        int highest = 5;
    };

    RatingsFile(const QString& path, Range range);
    const QString& path() const { return m_path; }

    // The values in the file; members outside the range (or 0) are dropped.
    // Empty when the file is missing, unreadable or not an object of whole numbers.
    QHash<QString, int> load();

    struct SaveResult {
        bool saved = false;
        // Set when the file held ratings saved by other processes: all the
        // ratings now in the file, theirs and ours.
        std::optional<QHash<QString, int>> merged;
    };

    // Applies `changes` (a value outside the range counts as its nearest end) to the file durably and atomically, creating its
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
    Range m_range;
    bool m_unreadable = false;
    // The file as this process last read or wrote it: while it stays so,
    // nobody else changed it and a save need not read it again.
    std::optional<Stamp> m_lastSeen;
    QHash<QString, int> m_lastContents;
};

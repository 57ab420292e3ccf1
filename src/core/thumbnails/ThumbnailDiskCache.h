#pragma once

#include "ThumbnailKey.h"
#include "library/Timestamp.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

// Generated thumbnails as small image files in one folder, so that a thumbnail
// made once survives restarts; the image's text entries are kept with it. Each key is one file "<keyHash>.jpg" (opaque,
// JPEG quality 0.82) or "<keyHash>.png" (with alpha); a file's modification
// time is its recency, refreshed by reads at most once an hour. Files appear
// only by renaming a completely written "tmp-<UUID>" file, which listings
// ignore, so every operation may run concurrently with any other.
class ThumbnailDiskCache {
public:
    using Clock = std::function<Timestamp()>;

    struct Stats {
        qsizetype fileCount = 0;
        qint64 totalBytes = 0;
    };

    struct CleanupResult {
        qsizetype deletedCount = 0;
        qint64 freedBytes = 0;
    };

    static constexpr qint64 defaultMaxBytes = 1'073'741'824; // 1 GiB
    static constexpr qsizetype defaultMaxCount = 20'000;
    static constexpr std::chrono::seconds defaultMaxAge{60 * 24 * 3600};

    // Creates nothing on disk; the folder appears with the first store.
    // `clock` gives "now" for the recency refresh of reads.
    ThumbnailDiskCache(const QString& directory, qint64 maxBytes, qsizetype maxCount, std::chrono::seconds maxAge,
                       Clock clock = &systemNow);

    // "<GenericCacheLocation>/Lumetta/thumbnails", or under the temporary
    // folder when there is no cache location.
    static const QString& defaultDirectory();

    const QString& directory() const { return m_directory; }

    // The stored thumbnail of `key`, or a null image.
    QImage image(const ThumbnailKey& key) const;

    // True when the thumbnail is in place under its final name.
    bool store(const QImage& image, const ThumbnailKey& key) const;

    // Deletes files older than the maximum age, then the oldest files while
    // the folder holds more than the maximum count or bytes.
    CleanupResult cleanup(Timestamp now) const;

    Stats stats() const;

    // The file-name stem of a key: SHA-256 of "path|bucket|scaleBand|stamp",
    // the path as its exact bytes, in lower-case hexadecimal.
    static QString keyHash(const ThumbnailKey& key);

    static Timestamp systemNow();

private:
    struct Entry {
        QString path;
        qint64 size = 0;
        Timestamp modified = Timestamps::distantPast();
    };

    void touchIfStale(const QString& path) const;
    std::vector<Entry> enumerate() const;

    const QString m_directory;
    const qint64 m_maxBytes;
    const qsizetype m_maxCount;
    const std::chrono::seconds m_maxAge;
    const Clock m_clock;
};

#pragma once

#include "library/Timestamp.h"

#include <QHashFunctions>
#include <QString>

// The identity of one thumbnail: which file, at which size in points, for which
// display scale, and for which version of the file. Keys the memory caches, the
// request coordinator and the disk cache's file names.
struct ThumbnailKey {
    QString url;       // absolute local path of the image file
    int bucket = 0;    // edge of the square thumbnail in points; 0 in a failure key
    int scaleBand = 0; // display scale × 100
    qint64 stamp = 0;  // file version: modification time in ms since 1970

    // The key failures are remembered under: one per file version, whatever
    // size and display scale was asked for.
    ThumbnailKey failureKey() const { return {url, 0, 200, stamp}; }

    // A modification time in milliseconds since 1970, rounded to the nearest
    // integer, halves away from zero.
    static qint64 stampFor(Timestamp modificationDate);

    friend bool operator==(const ThumbnailKey&, const ThumbnailKey&) = default;
};

size_t qHash(const ThumbnailKey& key, size_t seed = 0) noexcept;

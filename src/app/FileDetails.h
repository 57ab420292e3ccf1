#pragma once

#include "imageio/CaptureDate.h"
#include "library/ImageItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QThreadPool;
class RatingStore;

// What the folder's files tell from inside: their capture date, the camera
// body that took them, and the marks they carry (an in-camera rating, another
// tool's label). Read once per file
// version in the decoder processes, kept for the folder's files only.
// Main thread, except read().
class FileDetails {
public:
    // Readings by url, with the version of the file they were read from.
    struct Entry {
        Timestamp modified;
        CaptureDate::Reading reading;
    };
    using Readings = QHash<QString, Entry>;

    // The items whose present version has not been read.
    QList<ImageItem> unread(const QList<ImageItem>& items) const;

    // Reads `items` in the decoders, a batch per thread of `pool` (the global
    // pool when null), and hands the marks found to `marks` batch by batch. A
    // file that hangs its decoder reads as nothing. Once `stop` says so, the
    // batches not started are left out. Blocks: background queues only.
    static Readings read(const QList<ImageItem>& items, RatingStore& marks, QThreadPool* pool,
                         const std::function<bool()>& stop);
    // Threads for reads nobody waits for: half the cores, leaving decoders
    // free for the thumbnails on screen.
    static QThreadPool& sparingPool();

    void insert(const Readings& readings);
    // Forgets the files that are not among `items`.
    void keepOnly(const QList<ImageItem>& items);

    // `items` with the capture dates read for their present versions.
    QList<ImageItem> withCaptureDates(QList<ImageItem> items) const;

    // The reading of the item's present version, if there is one.
    const CaptureDate::Reading* reading(const ImageItem& item) const;

private:
    Readings m_entries;
};

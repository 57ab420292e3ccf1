#include "CaptureDates.h"

#include "metadata/ImageMetadataReader.h"

#include <QtConcurrent/QtConcurrentMap>

QList<ImageItem> resolveCaptureDates(QList<ImageItem> items)
{
    // One file per thread: each read is a few small reads of its own file.
    QtConcurrent::blockingMap(items, [](ImageItem& item) {
        if (!item.captureDateResolved)
            item = item.withCaptureDate(ImageMetadataReader::captureDate(item.url));
    });
    return items;
}

#include "CaptureDates.h"

#include "metadata/ImageMetadataReader.h"

QList<ImageItem> resolveCaptureDates(QList<ImageItem> items)
{
    for (ImageItem& item : items) {
        if (!item.captureDateResolved)
            item = item.withCaptureDate(ImageMetadataReader::captureDate(item.url));
    }
    return items;
}

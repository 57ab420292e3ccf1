#pragma once

#include <QString>
#include <QVariantMap>

// EXIF and TIFF tags of any format exiv2 knows (JPEG, TIFF and TIFF-based RAW,
// PNG, WebP, and through its BMFF support CR3, HEIF, AVIF and JPEG XL).
namespace ExifReader {

struct Tags {
    QVariantMap exif;    // Exif IFD, keyed as in ImageProperties
    QVariantMap tiff;    // IFD0
    int orientation = 0; // IFD0 orientation 1–8, 0 when absent or invalid
    bool adobeRgb = false; // the camera was set to Adobe RGB and wrote no profile for it
    bool empty() const { return exif.isEmpty() && tiff.isEmpty(); }
};

// Thread-safe. Unreadable files and files without EXIF give empty tags.
Tags read(const QString& path);

// Sets exiv2 up (XMP toolkit with its lock, BMFF support, silence). Called by
// `read` too, so it happens exactly once; calling it early at start-up keeps the
// first reads on worker threads from paying for it.
void initialize();

} // namespace ExifReader

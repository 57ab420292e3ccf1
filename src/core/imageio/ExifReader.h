#pragma once

#include "imageio/EmbeddedMarks.h"
#include "imageio/ImageProperties.h"

#include <QString>

// EXIF and TIFF tags of any format exiv2 knows (JPEG, TIFF and TIFF-based RAW,
// PNG, WebP, and through its BMFF support CR3, HEIF, AVIF and JPEG XL).
namespace ExifReader {

struct Tags {
    ImageProperties properties; // all but the pixel size
    bool adobeRgb = false; // the camera was set to Adobe RGB and wrote no profile for it
    EmbeddedMarks::Marks marks; // from the XMP packet and the Exif Rating, with or without other tags
    bool empty() const { return properties == ImageProperties(); }
};

// Thread-safe. Unreadable files and files without EXIF give empty tags.
Tags read(const QString& path);

// Sets exiv2 up (XMP toolkit with its lock, BMFF support, silence). Called by
// `read` too, so it happens exactly once; calling it early at start-up keeps the
// first reads on worker threads from paying for it.
void initialize();

} // namespace ExifReader

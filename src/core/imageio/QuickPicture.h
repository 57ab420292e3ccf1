#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The small picture a file carries beside its main image, read without
// decoding that image: the Exif thumbnail (IFD1) of a JPEG or TIFF, a RAW's
// smallest embedded JPEG preview, a HEIF thumbnail item. Shown in a grid cell
// until the real thumbnail arrives, so it must frame the picture as the
// thumbnail will: upright, and for a JPEG cut to the main image's proportions
// (cameras pad a 3:2 frame into a 160 × 120 thumbnail with bands).
namespace QuickPicture {

// For a square cell of `side` pixels: decoded at a reduced DCT scale only
// where its longer side stays at least twice `side`, so that a picture able
// to cover the cell still does once cut to its frame. In sRGB. Thread-safe;
// absent when the file carries none or it does not decode.
std::optional<QImage> read(const QString& path, int side);

} // namespace QuickPicture

#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Best-effort thumbnails for the grid, as fast as the file allows: a RAW's embedded
// preview, a HEIF thumbnail item, a JPEG decoded at a reduced DCT scale, else the
// full decode of ImageSource::thumbnail. The result is upright, in sRGB, and sized for an
// aspect-fill square cell: its shorter side covers bucket × scale pixels where the
// source is large enough.
namespace ThumbnailGenerator {

// `bucket` is the cell's side in points, `scale` the display's pixel ratio.
// With `measure`, the pixels the thumbnail is made from are decoded at least at
// the measures' working size where the file allows, measured, and the
// measures attached (MeasuresNote). Thread-safe; absent when nothing decodes.
std::optional<QImage> generate(const QString& path, int bucket, double scale, bool measure = false);

// The thumbnail `generate` makes from a RAW's embedded preview or a HEIF's
// thumbnail item, unmeasured, when one covers `side` pixels; absent for other
// files, which have their main image to decode.
std::optional<QImage> embeddedThumbnail(const QString& path, int side);

// The plain decode, the fallback where `generate` finds nothing: made from the
// full image, upright, longer side at most bucket × scale pixels.
std::optional<QImage> imageIOThumbnail(const QString& path, int bucket, double scale);

} // namespace ThumbnailGenerator

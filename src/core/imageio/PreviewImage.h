#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The images the compare view shows: decoded from the full image (never an
// embedded preview) and turned upright. Pure and safe from any thread.
namespace PreviewImage {

// What a compare side shows while it fits the image to its pane.
constexpr int compareMaxPixelSize = 1600;

// Longer side at most `maxPixelSize`; 0 gives the image at its full size.
// Absent when the file cannot be opened or decoded.
std::optional<QImage> decode(const QString& path, int maxPixelSize);

} // namespace PreviewImage

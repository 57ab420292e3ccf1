#pragma once

#include <QImage>
#include <QString>

// Writes one image as a JPEG or PNG file. The written file carries no metadata
// but the ICC profile of the image's colour space, when it has one, and the
// image's text entries (a JPEG comment or PNG text chunk each; a decoded file has none).
namespace ImageWriter {

// Quality of our cached thumbnails and of converted exports.
constexpr double thumbnailQuality = 0.82;
constexpr double exportQuality = 0.85;

// `quality` from 0 to 1. False when the file could not be written completely;
// the caller decides what happens to a partial file.
bool writeJPEG(const QImage& image, const QString& path, double quality);
bool writePNG(const QImage& image, const QString& path);

// Whether the image carries alpha, and so is kept as PNG rather than JPEG.
bool hasAlpha(const QImage& image);

} // namespace ImageWriter

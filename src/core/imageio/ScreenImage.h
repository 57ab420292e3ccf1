#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The images the full-size preview and the compare window show. Path in,
// upright pixels out: no state, safe from any thread, so every such decode
// goes through here.
namespace ScreenImage {

// What a compare side shows while it fits the image to its pane.
constexpr int compareMaxPixelSize = 1600;

// The image fitted inside `target` device pixels (never enlarged), upright.
// JPEGs decode at the smallest DCT scale that covers the fit; RAW files use
// the camera's embedded preview when it covers the fit, else a develop.
// Absent when the file does not decode.
std::optional<QImage> decode(const QString& path, QSize target);

// The image at its full pixel size, upright (the 100 % views).
std::optional<QImage> fullSize(const QString& path);

// Made from the full image (never an embedded preview), upright, longer side
// at most `maxPixelSize` (a compare side).
std::optional<QImage> fromFullImage(const QString& path, int maxPixelSize);

} // namespace ScreenImage

#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The images the full-size preview shows. Path in, upright pixels out: no
// state, safe from any thread. The app runs it in the decoder processes
// (DecodeWorkerPool::screenImage).
namespace ScreenImage {

// The image fitted inside `target` device pixels (never enlarged), upright.
// JPEGs decode at the smallest DCT scale that covers the fit; RAW files use
// the camera's embedded preview when it covers the fit, else a develop.
// Absent when the file does not decode.
std::optional<QImage> decode(const QString& path, QSize target);

} // namespace ScreenImage

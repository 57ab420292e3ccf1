#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// JPEG XL (bare codestream or container) through libjxl, read from the file as
// the decoder asks for it. Decoded images come out upright: the codestream's own
// orientation is applied by the decoder.
namespace JxlCodec {

// Size as stored, before the orientation is applied.
std::optional<QSize> storedSize(const QString& path);

// The image, upright, at full size.
std::optional<QImage> decode(const QString& path);

} // namespace JxlCodec

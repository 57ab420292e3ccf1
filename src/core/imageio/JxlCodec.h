#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <optional>

// JPEG XL (bare codestream or container) through libjxl. Decoded images come out
// upright: the codestream's own orientation is applied by the decoder.
namespace JxlCodec {

// Size as stored, before the orientation is applied.
std::optional<QSize> storedSize(QByteArrayView data);

// The image, upright, at full size.
std::optional<QImage> decode(QByteArrayView data);

} // namespace JxlCodec

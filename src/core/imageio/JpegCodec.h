#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// JPEG through libjpeg-turbo. Decoding happens in the DCT domain at the smallest
// scale (1/8 … 8/8) that still covers the wanted size, so a 24 MP photo made into a
// thumbnail never exists as a full-size bitmap.
namespace JpegCodec {

// Stored pixel size from the frame header; absent when there is none.
std::optional<QSize> size(QByteArrayView data);

// Stored orientation, longer side at least `minLongSide` where the source allows
// (0: full size). The result is RGB32, tagged with the colour space of an embedded
// ICC profile; absent when the data cannot be decoded.
std::optional<QImage> decode(QByteArrayView data, int minLongSide);

// The same for a file, read as the decoder goes: never whole into memory.
std::optional<QSize> sizeOfFile(const QString& path);
std::optional<QImage> decodeFile(const QString& path, int minLongSide);
// `region` of the stored pixels at full size, as decodeFile(path, 0) would
// give it, reading only the rows down to the region's last. Absent when the
// region does not lie inside the image or the data cannot be decoded.
std::optional<QImage> decodeFileRegion(const QString& path, const QRect& region);

} // namespace JpegCodec

#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "imageio/ImageFormat.h"

#include <optional>

// PNG, GIF (first frame), BMP, WebP and TIFF through Qt's image readers, told the
// format we sniffed so they never guess from the name. Files of `other` formats go
// to whichever installed reader recognises their content.
namespace QtCodec {

// Whether one of Qt's installed readers recognises the file's content.
bool reads(const QString& path);

std::optional<QSize> storedSize(const QString& path, ImageFormat format);

// Stored orientation (orientation is applied by the caller from the EXIF/TIFF tags).
// Readers that can scale while decoding are asked for at least `minLongSide`.
std::optional<QImage> decode(const QString& path, ImageFormat format, int minLongSide);

} // namespace QtCodec

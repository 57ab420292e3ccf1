#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// HEIC, HEIF and AVIF through libheif. Decoded images come out upright: libheif
// applies the file's rotation and mirror boxes, which are what count in HEIF. They
// are tagged with the file's colour space (its ICC profile or its nclx colour box).
namespace HeifCodec {

// Size of the primary image as stored (before rotation), as the file records it.
std::optional<QSize> storedSize(const QString& path);

// The primary image, upright, at full size.
std::optional<QImage> decode(const QString& path);

// The primary image's thumbnail item, upright, when its shorter side reaches
// `minShortSide`; absent otherwise.
std::optional<QImage> thumbnailItem(const QString& path, int minShortSide);

} // namespace HeifCodec

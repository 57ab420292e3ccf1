#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Camera RAW through LibRaw (thread-safe build, one LibRaw instance per call).
namespace RawCodec {

// Whether LibRaw reads the file as a RAW, and the size of the developed image
// (turned upright, as the developer delivers it).
std::optional<QSize> developedSize(const QString& path);

// The developed image, upright: half size when that still covers `minLongSide`
// (0: full size). Absent when the file does not develop.
std::optional<QImage> develop(const QString& path, int minLongSide);

// The camera's embedded preview, upright, decoded at the smallest DCT scale whose
// shorter side still covers `minShortSide`. Absent when there is none or it does not decode.
std::optional<QImage> embeddedPreview(const QString& path, int minShortSide);

} // namespace RawCodec

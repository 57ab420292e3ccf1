#pragma once

#include <QImage>
#include <QSize>

namespace ImageScaling {

// `size` scaled down (never up) so that its longer side is at most `maxLongSide`;
// 0 means no limit. Both sides stay at least 1.
QSize fitted(QSize size, int maxLongSide);

// Downscales with an area filter when the image is larger than `maxLongSide`,
// and brings it to one of the two 32-bit formats every caller can paint and encode.
QImage fitLongSide(QImage image, int maxLongSide);

// The longest side that makes the shorter side of `size` reach `minShortSide`,
// clipped to the source and to `longSideCap` (keeps panoramas bounded).
int longSideCovering(QSize size, int minShortSide, int longSideCap);

} // namespace ImageScaling

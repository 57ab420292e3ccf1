/*
 * Size arithmetic for downscaling. fitted picks a target size; fitLongSide converts the format and
 * then resamples to that size. longSideCovering picks a long side that keeps the short side at a
 * minimum.
 */
#include "imageio/ImageScaling.h"

#include <algorithm>
#include <cmath>

namespace ImageScaling {

QSize fitted(QSize size, int maxLongSide)
{
    const int longSide = std::max(size.width(), size.height());
    if (maxLongSide <= 0 || longSide <= maxLongSide)
        return size;
    // For example, 4000×3000 with a limit of 1000 gives a factor of 0.25, so the result is
    // 1000×750. For 10000×1 with a limit of 100, the height rounds to 0 and is clamped to 1.
    const double factor = double(maxLongSide) / longSide;
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

QImage fitLongSide(QImage image, int maxLongSide)
{
    if (image.isNull())
        return image;
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // The format is converted even when no scaling follows, so every non-null result has one of
    // the two formats.
    if (image.format() != wanted)
        image.convertTo(wanted);
    const QSize target = fitted(image.size(), maxLongSide);
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int longSideCovering(QSize size, int minShortSide, int longSideCap)
{
    const int shortSide = std::min(size.width(), size.height());
    const int longSide = std::max(size.width(), size.height());
    if (shortSide <= 0)
        return std::max(minShortSide, 1);
    // Here even the full image cannot give more than the minimum short side, so the whole long
    // side is returned, capped.
    if (shortSide <= minShortSide)
        return std::min(longSide, longSideCap);
    // For example, 6000×4000 with a minimum of 500 gives ceil(500 × 6000 / 4000) = 750.
    const double needed = std::ceil(double(minShortSide) * longSide / shortSide);
    return int(std::min<double>({needed, double(longSide), double(longSideCap)}));
}

} // namespace ImageScaling

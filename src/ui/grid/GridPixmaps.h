#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

class QImage;

// Pre-drawn pieces that every cell of one size shares. Antialiased shapes cost
// far more to rasterise than to copy, so each is drawn once into the global
// pixmap cache (which bounds them) and blitted per cell.
namespace GridPixmaps {

// A rounded rectangle in logical size `size`, filled and/or stroked inside its edge.
QPixmap roundedRect(QSize size, qreal radius, const QColor& fill, const QColor& stroke, qreal strokeWidth,
                    qreal devicePixelRatio);

// The rating badge: five stars on a dark rounded plate, `rating` of them
// filled and the rest drawn as outlines.
QPixmap ratingBadge(int rating, QSize size, qreal devicePixelRatio);
// The side length ratingBadge draws its stars at, in logical pixels.
constexpr int badgeStarSize = 12;

// The badge of a rejected image: a white cross on a dark round plate.
QPixmap rejectBadge(int side, qreal devicePixelRatio);

// A picture with a crack through it, for a file that could not be read.
QPixmap brokenImageMark(int side, const QColor& color, qreal devicePixelRatio);

// Blends the corners of an opaque RGB32 image into `background` outside a
// quarter circle of `radius` pixels; touches only the four corner squares. The
// image stays opaque, so drawing it is a plain copy.
void roundCorners(QImage& image, qreal radius, QColor background);

} // namespace GridPixmaps

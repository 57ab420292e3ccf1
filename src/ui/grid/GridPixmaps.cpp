/*
 * Draws the grid's small decorations (rating and reject badges, the broken-file mark and rounded
 * rectangles) into transparent pixmaps sized for the device pixel ratio, and rounds the corners of
 * thumbnail images in place. Each pixmap function builds a cache key from the inputs that shape
 * its pixels and returns the copy held in QPixmapCache when there is one, so repeated paints do
 * not redraw. The two badges start from a cached roundedRect() background and paint their marks
 * over a copy of it.
 */
#include "GridPixmaps.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace GridPixmaps {
namespace {

QPixmap blank(QSize size, qreal devicePixelRatio)
{
    // The backing store is in device pixels while painting is in logical ones; e.g. 20 × 20 at
    // ratio 2 is a 40 × 40 pixmap that still paints as 20 × 20.
    QPixmap pixmap((QSizeF(size) * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A five-pointed star filling `box`, point up.
QPolygonF starShape(const QRectF& box)
{
    // Ten points alternate between the outer and inner radius every 36°, starting straight up; the
    // centre sits 4% of the box height below the box centre.
    const QPointF centre = box.center() + QPointF(0, box.height() * 0.04);
    const qreal outer = box.width() / 2;
    const qreal inner = outer * 0.42;
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const qreal radius = i % 2 == 0 ? outer : inner;
        star << centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    }
    return star;
}

} // namespace

QPixmap roundedRect(QSize size, qreal radius, const QColor& fill, const QColor& stroke, qreal strokeWidth,
                    qreal devicePixelRatio)
{
    // Size, radius, both colours as hex ARGB, stroke width and ratio all go into the key, so
    // pixmaps that differ in any of them are cached apart.
    const QString key = QStringLiteral("lumetta.grid.rect/%1x%2/%3/%4/%5/%6/%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(fill.rgba(), 0, 16)
                            .arg(stroke.rgba(), 0, 16)
                            .arg(strokeWidth)
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = blank(size, devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only an unfilled shape is inset, by half the stroke, so the whole stroke stays inside the
    // pixmap; e.g. a 2 px stroke with radius 6 draws 1 px in with radius 5.
    const qreal inset = fill.alpha() == 0 ? strokeWidth / 2 : 0;
    const QRectF rect = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(fill.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(fill));
    // A fully transparent fill or stroke draws nothing at all rather than painting with alpha 0.
    painter.setPen(stroke.alpha() == 0 ? QPen(Qt::NoPen) : QPen(stroke, strokeWidth));
    // A stroke inside the edge keeps the outline's corners on the shape's own rounding.
    painter.drawRoundedRect(rect, std::max<qreal>(0, radius - inset), std::max<qreal>(0, radius - inset));
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap ratingBadge(int rating, QSize size, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("lumetta.grid.badge/%1/%2x%3/%4")
                            .arg(rating)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // A radius of half the height gives a pill-shaped background.
    pixmap = roundedRect(size, size.height() / 2.0, QColor(0, 0, 0, 140), Qt::transparent, 0, devicePixelRatio).copy();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr qreal gap = 1.5;
    const qreal side = badgeStarSize;
    // Five stars with 1.5 px gaps are centred in the badge; a 10 px star side would give a row 56
    // px wide, starting 12 px in on an 80 px badge.
    const qreal rowWidth = 5 * side + 4 * gap;
    const QPointF origin((size.width() - rowWidth) / 2, (size.height() - side) / 2);
    for (int i = 0; i < 5; ++i) {
        const QPolygonF star = starShape(QRectF(origin + QPointF(i * (side + gap), 0), QSizeF(side, side)));
        // Stars before the rating are filled white and the rest are white outlines; a rating above
        // 5 fills all five and one of 0 or below fills none.
        if (i < rating) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
        } else {
            painter.setPen(QPen(QColor(255, 255, 255, 190), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPolygon(star);
    }
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap rejectBadge(int side, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("lumetta.grid.reject/%1/%2").arg(side).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = roundedRect(QSize(side, side), side / 2.0, QColor(0, 0, 0, 140), Qt::transparent, 0, devicePixelRatio).copy();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cross's stroke grows with the side and is never thinner than 1.5 px; its arms run
    // between points 32% in from each edge.
    painter.setPen(QPen(Qt::white, std::max(1.5, side / 9.0), Qt::SolidLine, Qt::RoundCap));
    const qreal inset = side * 0.32;
    painter.drawLine(QPointF(inset, inset), QPointF(side - inset, side - inset));
    painter.drawLine(QPointF(side - inset, inset), QPointF(inset, side - inset));
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap brokenImageMark(int side, const QColor& color, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("lumetta.grid.broken/%1/%2/%3").arg(side).arg(color.rgba(), 0, 16).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = blank(QSize(side, side), devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    const qreal line = std::max(1.0, s / 16);
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A photo frame split by a zigzag crack, its right half knocked down a little.
    const qreal top = s * 0.2, bottom = s * 0.8, left = s * 0.08, right = s * 0.92;
    // The left half is the frame's left part closed along the crack; the right half follows the
    // crack in reverse shifted by drop, so both halves share the crack's shape.
    const QList<QPointF> crack{{s * 0.52, top}, {s * 0.44, s * 0.42}, {s * 0.56, s * 0.56}, {s * 0.48, bottom}};
    QPolygonF leftHalf{QPointF(left, top)};
    leftHalf << crack << QPointF(left, bottom);
    const QPointF drop(s * 0.05, s * 0.07);
    QPolygonF rightHalf;
    for (auto it = crack.crbegin(); it != crack.crend(); ++it)
        rightHalf << *it + drop;
    rightHalf << QPointF(right, top) + drop << QPointF(right, bottom) + drop;
    painter.drawPolygon(leftHalf);
    painter.drawPolygon(rightHalf);
    // The hills and the sun of the picture, on the left half.
    painter.drawPolyline(QPolygonF{{left + line, bottom - s * 0.08}, {s * 0.24, s * 0.5}, {s * 0.4, s * 0.68}});
    painter.drawEllipse(QPointF(s * 0.25, s * 0.33), s * 0.05, s * 0.05);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void roundCorners(QImage& image, qreal radius, QColor background)
{
    // The corner square is the radius rounded up, at most half of each image side, so opposite
    // corners cannot overlap; images not in RGB32 are left untouched.
    const int size = std::min({int(std::ceil(radius)), image.width() / 2, image.height() / 2});
    if (size <= 0 || image.format() != QImage::Format_RGB32)
        return;
    const QRgb under = background.rgb();
    // Coverage of each pixel of the top-left corner square, 4 × 4 samples per pixel.
    constexpr int samples = 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // A sample counts as inside when it lies past the corner circle's centre at
                    // (radius, radius) on either axis, or within radius of that centre.
                    const qreal dx = radius - (x + (sx + 0.5) / samples);
                    const qreal dy = radius - (y + (sy + 0.5) / samples);
                    inside += dx <= 0 || dy <= 0 || dx * dx + dy * dy <= radius * radius;
                }
            }
            // E.g. 12 of 16 samples inside gives coverage 191; a fully covered pixel is left as it
            // is.
            const uint coverage = inside * 255 / (samples * samples);
            if (coverage == 255)
                continue;
            const int right = image.width() - 1 - x;
            const int bottom = image.height() - 1 - y;
            // The coverage found in the top-left corner is mirrored to the other three, which have
            // the same shape.
            for (const QPoint at : {QPoint(x, y), QPoint(right, y), QPoint(x, bottom), QPoint(right, bottom)}) {
                QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(at.y())) + at.x();
                // Blends each channel linearly toward the background by coverage; qRgb writes
                // alpha 255, so the pixel stays opaque.
                const auto mix = [coverage](int over, int back) { return (over * int(coverage) + back * int(255 - coverage)) / 255; };
                *pixel = qRgb(mix(qRed(*pixel), qRed(under)), mix(qGreen(*pixel), qGreen(under)),
                              mix(qBlue(*pixel), qBlue(under)));
            }
        }
    }
}

} // namespace GridPixmaps

#include "GridPixmaps.h"

#include "ImageCellView.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace GridPixmaps {
namespace {

QPixmap blank(QSize size, qreal devicePixelRatio)
{
    QPixmap pixmap((QSizeF(size) * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap roundedRect(QSize size, qreal radius, const QColor& fill, const QColor& stroke, qreal strokeWidth,
                    qreal devicePixelRatio)
{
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
    const qreal inset = fill.alpha() == 0 ? strokeWidth / 2 : 0;
    const QRectF rect = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(fill.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(fill));
    painter.setPen(stroke.alpha() == 0 ? QPen(Qt::NoPen) : QPen(stroke, strokeWidth));
    painter.drawRoundedRect(rect, radius, radius);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap ratingBadge(int rating, QSize size, const QFont& font, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("lumetta.grid.badge/%1/%2x%3/%4/%5")
                            .arg(rating)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(font.key())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = roundedRect(size, 8, QColor(0, 0, 0, 140), Qt::transparent, 0, devicePixelRatio).copy();
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, ImageCellView::badgeText(rating));
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void roundCorners(QImage& image, qreal radius, QColor background)
{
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
                    const qreal dx = radius - (x + (sx + 0.5) / samples);
                    const qreal dy = radius - (y + (sy + 0.5) / samples);
                    inside += dx <= 0 || dy <= 0 || dx * dx + dy * dy <= radius * radius;
                }
            }
            const uint coverage = inside * 255 / (samples * samples);
            if (coverage == 255)
                continue;
            const int right = image.width() - 1 - x;
            const int bottom = image.height() - 1 - y;
            for (const QPoint at : {QPoint(x, y), QPoint(right, y), QPoint(x, bottom), QPoint(right, bottom)}) {
                QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(at.y())) + at.x();
                const auto mix = [coverage](int over, int back) { return (over * int(coverage) + back * int(255 - coverage)) / 255; };
                *pixel = qRgb(mix(qRed(*pixel), qRed(under)), mix(qGreen(*pixel), qGreen(under)),
                              mix(qBlue(*pixel), qBlue(under)));
            }
        }
    }
}

} // namespace GridPixmaps

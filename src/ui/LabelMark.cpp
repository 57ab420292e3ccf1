/*
 * Gives a colour label its look: a colour, a black or white text colour that reads on it, a ringed
 * dot pixmap and a chip style sheet. Everything starts from color(). Its invalid result for none
 * makes dot() and chipStyleSheet() return empty values.
 */
#include "LabelMark.h"

#include "SystemColors.h"

#include <QPainter>
#include <QPixmapCache>

namespace LabelMark {

QColor color(ColourLabel label)
{
    switch (label) {
    case ColourLabel::red: return QColor(0xd7, 0x32, 0x2c);
    case ColourLabel::yellow: return QColor(0xf7, 0xcb, 0x15);
    case ColourLabel::green: return QColor(0x3c, 0xb3, 0x4a);
    case ColourLabel::blue: return QColor(0x3d, 0x8b, 0xf0);
    case ColourLabel::purple: return QColor(0x7b, 0x3f, 0xb5);
    case ColourLabel::none: break;
    }
    // Reached for none and for any value the switch lacks. The default QColor is invalid, which
    // dot() and chipStyleSheet() test for.
    return {};
}

QColor textColor(ColourLabel label)
{
    const QColor fill = color(label);
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // On a tie black wins, because the test is >=.
    return SystemColors::contrastRatio(black, fill) >= SystemColors::contrastRatio(white, fill) ? black : white;
}

QPixmap dot(ColourLabel label, int side, qreal devicePixelRatio)
{
    const QColor fill = color(label);
    if (!fill.isValid())
        return {};
    // The key holds the label, side and ratio, so each size and screen scale has its own cached
    // dot. If the cache evicts one, it is simply painted again.
    const QString key = QStringLiteral("lumetta.label.dot/%1/%2/%3").arg(int(label)).arg(side).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The pixmap is in physical pixels: side 16 at ratio 2 makes a 32×32 pixmap that is painted in
    // 16 logical units.
    pixmap = QPixmap((QSizeF(side, side) * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box(0, 0, side, side);
    painter.setBrush(QColor(0, 0, 0, 110)); // the rim: keeps the ring apart from white pictures
    painter.drawEllipse(box);
    painter.setBrush(Qt::white);
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    painter.setBrush(fill);
    // There are three stacked ellipses, each inset from the last. At side 12 the fill's box is 12
    // − 2×2.5 = 7 logical pixels across.
    const qreal ring = side >= 12 ? 2.5 : 2;
    painter.drawEllipse(box.adjusted(ring, ring, -ring, -ring));
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QString chipStyleSheet(ColourLabel label)
{
    const QColor fill = color(label);
    if (!fill.isValid())
        return {};
    return QStringLiteral("background-color: %1; color: %2; border: 1px solid rgba(0, 0, 0, 90); border-radius: 4px; "
                          "padding: 0px 6px;")
        .arg(fill.name(), textColor(label).name());
}

} // namespace LabelMark

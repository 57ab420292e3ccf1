/*
 * Draws toolbar icons as stroked vector paths instead of bitmaps. Each public function wraps a
 * shape function in a SymbolEngine. Whenever Qt asks for a size, the engine centres a square in
 * the target rectangle, scales the 20-unit path coordinates to fill it, and strokes the path in
 * the application palette's button text colour. The colour is read at paint time, so icons follow
 * palette changes.
 */
#include "ToolbarIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <functional>

namespace ToolbarIcons {
namespace {

// Paints a path given in a 20 × 20 box, scaled to the requested rectangle.
class SymbolEngine : public QIconEngine {
public:
    explicit SymbolEngine(std::function<QPainterPath()> shape)
        : m_shape(std::move(shape))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Reads the application palette, not a widget's. Any mode other than Disabled paints with
        // the Active group.
        const QPalette palette = QGuiApplication::palette();
        const QColor color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                           QPalette::ButtonText);
        // Uses the shorter side, so shapes are never stretched: a 32 × 24 rectangle gives a
        // 24-unit square shifted 4 pixels right.
        const qreal side = std::min(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        // The 1.5 pen width is in design units and scales with the path, so it becomes 3 pixels at
        // a side of 40.
        painter->scale(side / size, side / size);
        painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(m_shape());
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // Starting transparent lets the anti-aliased edges blend with whatever the pixmap is later
        // drawn over.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The copy keeps the same shape function, so cloned icons draw identically.
    QIconEngine* clone() const override { return new SymbolEngine(m_shape); }

private:
    std::function<QPainterPath()> m_shape;
};

QPainterPath folderShape()
{
    QPainterPath path;
    path.moveTo(2.5, 15.5);
    path.lineTo(2.5, 5);
    path.quadTo(2.5, 3.5, 4, 3.5);
    path.lineTo(7.5, 3.5);
    path.lineTo(9.5, 5.5);
    path.lineTo(16, 5.5);
    path.quadTo(17.5, 5.5, 17.5, 7);
    path.lineTo(17.5, 15.5);
    path.quadTo(17.5, 17, 16, 17);
    path.lineTo(4, 17);
    path.quadTo(2.5, 17, 2.5, 15.5);
    path.moveTo(2.5, 8.5);
    path.lineTo(17.5, 8.5);
    return path;
}

// The tray's top edge stops at x 6.5 and 13.5, leaving a gap for the shaft at x 10. The arrowhead
// meets the shaft at y 13, inside the tray.
QPainterPath exportShape()
{
    QPainterPath path;
    // The tray, open at the top.
    path.moveTo(6.5, 8.5);
    path.lineTo(4.5, 8.5);
    path.quadTo(3, 8.5, 3, 10);
    path.lineTo(3, 16);
    path.quadTo(3, 17.5, 4.5, 17.5);
    path.lineTo(15.5, 17.5);
    path.quadTo(17, 17.5, 17, 16);
    path.lineTo(17, 10);
    path.quadTo(17, 8.5, 15.5, 8.5);
    path.lineTo(13.5, 8.5);
    // The arrow into it.
    path.moveTo(10, 2);
    path.lineTo(10, 13);
    path.moveTo(6.75, 9.75);
    path.lineTo(10, 13);
    path.lineTo(13.25, 9.75);
    return path;
}

} // namespace

QIcon folder() { return QIcon(new SymbolEngine(folderShape)); }
QIcon exportToFolder() { return QIcon(new SymbolEngine(exportShape)); }

} // namespace ToolbarIcons

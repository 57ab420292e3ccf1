/*
 * Draws one compare pane, either the fitted image scaled into the content rectangle or, when
 * actual pixels are on and a full image is set, the full image at one image pixel per device
 * pixel, placed by a centre given as a fraction of the image. The setters only store state and
 * repaint. paintEvent, imagePointAt and the mouse handlers all take their geometry from
 * contentRect, fittedRect, actualSize and clampedCenter, so a hit test lands where the drawing is.
 * A press records position and centre, a move past the drag distance pans and reports through
 * onPanned, and a release with no drag calls onClicked.
 */
#include "compare/CompareImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Where an image of `span` is centred on a pane of `view` around `center`:
// never so far that the pane shows beyond the image's edge.
qreal clampAxis(qreal center, qreal span, qreal view)
{
    // An image no larger than the pane on this axis is simply centred.
    if (span <= view)
        return 0.5;
    // Example: a pane of 400 over a span of 1000 gives a margin of 0.2, so the centre stays in
    // [0.2, 0.8] and the pane's edges, at centre ± 0.2, never leave [0, 1].
    const qreal margin = view / 2 / span;
    return std::clamp(center, margin, 1 - margin);
}

} // namespace

CompareImageView::CompareImageView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void CompareImageView::setImage(const std::optional<QImage>& image)
{
    // An absent image becomes a null QImage, which paintEvent and fittedRect treat as nothing to
    // show.
    m_image = image.value_or(QImage());
    // m_fitted holds m_image scaled to the pane, so it is cleared here to keep a copy of the old
    // image from being drawn.
    m_fitted.clear();
    update();
}

void CompareImageView::setFullImage(const QImage& image)
{
    m_full = image;
    update();
}

void CompareImageView::setBorderWidth(int width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    update();
}

void CompareImageView::setActualPixels(bool on)
{
    m_actualPixels = on;
    // A press already under way starts its drag threshold again, so its release counts as a click
    // unless the mouse moves further.
    m_dragging = false;
    update();
}

void CompareImageView::setCenter(QPointF center)
{
    m_center = center;
    update();
}

// m_center itself stays unclamped, so a centre set while fitted is only limited once panning
// applies.
QPointF CompareImageView::center() const { return clampedCenter(m_center); }

QRect CompareImageView::contentRect() const
{
    // The inset is always the focus border's width, whatever m_borderWidth is, so the image never
    // moves when the border turns on or off.
    const int inset = focusBorderWidth;
    return rect().adjusted(inset, inset, -inset, -inset);
}

QRectF CompareImageView::fittedRect() const
{
    const QRectF content = contentRect();
    if (m_image.isNull() || content.isEmpty())
        return {};
    QSizeF size = m_image.size();
    size.scale(content.size(), Qt::KeepAspectRatio);
    QRectF fitted({}, size);
    fitted.moveCenter(content.center());
    return fitted;
}

// Example: a 2000-pixel-wide image at ratio 2 spans 1000 widget units, one image pixel per device
// pixel.
QSizeF CompareImageView::actualSize() const { return QSizeF(m_full.size()) / devicePixelRatioF(); }

QPointF CompareImageView::clampedCenter(QPointF center) const
{
    // Outside panning the centre is returned as given.
    if (!panning())
        return center;
    const QSizeF span = actualSize();
    const QRectF content = contentRect();
    return {clampAxis(center.x(), span.width(), content.width()),
            clampAxis(center.y(), span.height(), content.height())};
}

std::optional<QPointF> CompareImageView::imagePointAt(QPoint pos) const
{
    QRectF area;
    if (panning()) {
        const QSizeF span = actualSize();
        const QPointF middle = center();
        // The image's top-left is the pane centre less the centre fraction times the span: pane
        // centre (200, 150), centre (0.5, 0.5) and span 1000 × 800 give (-300, -250).
        area = QRectF(QRectF(contentRect()).center() - QPointF(middle.x() * span.width(), middle.y() * span.height()),
                      span);
    } else {
        area = fittedRect();
    }
    if (area.isEmpty() || !area.contains(pos))
        return std::nullopt;
    // Relative coordinates from 0 to 1 across the drawn area, matching the units of center().
    return QPointF((pos.x() - area.left()) / area.width(), (pos.y() - area.top()) / area.height());
}

void CompareImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect content = contentRect();
    if (panning()) {
        painter.save();
        painter.setClipRect(content);
        const QSizeF span = actualSize();
        const QPointF middle = center();
        const QPointF topLeft = QRectF(content).center() - QPointF(middle.x() * span.width(), middle.y() * span.height());
        // Whole device pixels: the image lands one to one, never resampled.
        const qreal ratio = devicePixelRatioF();
        // Example: x = 10.3 at ratio 2 gives round(20.6) = 21 device pixels, so 10.5.
        const QPointF snapped(std::round(topLeft.x() * ratio) / ratio, std::round(topLeft.y() * ratio) / ratio);
        painter.drawImage(QRectF(snapped, span), m_full);
        painter.restore();
    } else if (!m_image.isNull()) {
        const QRectF target = fittedRect();
        const qreal ratio = devicePixelRatioF();
        // The scaled copy is asked for in device pixels, and dividing by the ratio draws it at
        // exactly that many device pixels.
        const QImage fitted = m_fitted.at(m_image, (target.size() * ratio).toSize());
        painter.drawImage(QRectF(target.topLeft(), QSizeF(fitted.size()) / ratio), fitted);
    }
    if (m_borderWidth > 0) {
        QPen pen(palette().color(QPalette::Highlight), m_borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so insetting by half its width keeps the whole stroke
        // inside the widget.
        const qreal half = m_borderWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

void CompareImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPosition = event->position().toPoint();
    m_pressCenter = center();
    m_dragging = false;
}

void CompareImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPoint delta = event->position().toPoint() - *m_pressPosition;
    // Movement within the platform's drag distance still counts as a click.
    if (!m_dragging && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // A drag in fitted mode is still marked, so its release does not click.
    if (!panning())
        return;
    const QSizeF span = actualSize();
    // Pixels become image fractions by dividing by the span, and are subtracted so the image
    // follows the cursor: 100 px right over a 1000 px span moves the centre 0.1 left.
    m_center = clampedCenter(m_pressCenter - QPointF(delta.x() / span.width(), delta.y() / span.height()));
    update();
    if (onPanned)
        onPanned(m_center);
}

void CompareImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressPosition)
        return QWidget::mouseReleaseEvent(event);
    m_pressPosition.reset();
    // exchange resets the drag flag and yields its old value, so only a press that never dragged
    // clicks.
    if (!std::exchange(m_dragging, false) && onClicked)
        onClicked();
}

/*
 * Draws an image fitted to its pane or at 100 % and turns left-button presses into clicks or pans.
 * Every drawing and mouse path first calls syncViewport, which feeds the mutable Viewport the
 * widget's margin-reduced rectangle, its device pixel ratio and the best size known so far. That
 * keeps the geometry current with the latest images and screen. A full image or region is only
 * taken at 100 %, and fit() drops both, so a full-size image never outlives the 100 % look.
 */
#include "ZoomableImageView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

namespace {

// What the fitted image is enlarged by while it stands in for the full-size one at 100 %.
constexpr qreal standInZoom = 2.0;

} // namespace

ZoomableImageView::ZoomableImageView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Ignored, so the size comes from the layout alone and never from the image shown.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void ZoomableImageView::syncViewport() const
{
    m_viewport.setView(QRectF(rect().adjusted(m_margin, m_margin, -m_margin, -m_margin)));
    m_viewport.setDevicePixelRatio(devicePixelRatioF());
    // Only a reduced copy may grow beyond its own size when fitted.
    m_viewport.setEnlargesToFit(m_reduced);
    const QSize fullSize = !m_full.isNull() ? m_full.size() : m_region ? m_region->fullSize : QSize();
    m_viewport.setImageSize(fullSize.isEmpty() ? m_image.size() : fullSize);
    m_viewport.setStandInScale(fullSize.isEmpty() ? standInZoom : 1);
}

void ZoomableImageView::setImage(const QImage& image, bool reduced)
{
    m_image = image;
    m_reduced = reduced;
    // The cached scaled copy was made from the previous image.
    m_fitted.clear();
    update();
}

void ZoomableImageView::setFullImage(const QImage& image)
{
    // A null image always gets through, so a full image can be let go even while fitted.
    if (!isZoomed() && !image.isNull())
        return;
    m_full = image;
    // A full image that does not decode leaves the region on show.
    if (!image.isNull())
        m_region.reset();
    update();
}

void ZoomableImageView::setFullImageRegion(const FullImageRegion& region)
{
    // Once the full image is here it covers every region, so a late region is dropped.
    if (!isZoomed() || !m_full.isNull())
        return;
    m_region = region;
    update();
}

bool ZoomableImageView::showsActualPixels() const
{
    const Viewport& view = viewport();
    if (!view.isZoomed())
        return false;
    if (!m_full.isNull())
        return true;
    if (!m_region)
        return false;
    // With only a region, this is true just when the region holds every device pixel now visible.
    const QRectF target = view.actualRect();
    const QRectF visible = target.intersected(view.view());
    const qreal ratio = devicePixelRatioF();
    // The visible part in full-image pixels. Example: at ratio 2, a view whose visible part starts
    // 100 logical pixels right of the image's left edge begins at full-image pixel 200.
    const QRectF shownPixels((visible.topLeft() - target.topLeft()) * ratio, visible.size() * ratio);
    return QRectF(m_region->offset, m_region->pixels.size()).contains(shownPixels);
}

QSize ZoomableImageView::devicePixelSize() const
{
    return (viewport().view().size() * devicePixelRatioF()).toSize();
}

void ZoomableImageView::clear()
{
    setImage({});
    fit();
}

void ZoomableImageView::zoomAt(QPointF at)
{
    // The viewport must know the current size and images before it works out the spot under the
    // pointer.
    syncViewport();
    m_viewport.zoomAt(at);
    zoomed();
}

void ZoomableImageView::zoomOnto(QPointF imagePoint)
{
    syncViewport();
    m_viewport.zoomOnto(imagePoint);
    zoomed();
}

void ZoomableImageView::zoomed()
{
    // Viewport::zoomAt does nothing without an image, so the hand cursor only appears when the
    // zoom took place.
    if (isZoomed())
        setCursor(Qt::OpenHandCursor);
    update();
}

void ZoomableImageView::fit()
{
    m_viewport.fit();
    m_full = QImage();
    m_region.reset();
    // Resetting the press stops a drag in progress from panning the fitted image.
    m_pressAt.reset();
    unsetCursor();
    update();
}

void ZoomableImageView::setMargin(int margin)
{
    m_margin = margin;
    update();
}

void ZoomableImageView::setBorderWidth(int width)
{
    // Focus changes set the width often, so an unchanged width is not repainted.
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    update();
}

void ZoomableImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Viewport& view = viewport();
    const qreal ratio = devicePixelRatioF();
    if (view.isZoomed()) {
        painter.save();
        // The image at 100 % may be larger than the view, and it must not paint over the margin
        // where the border goes.
        painter.setClipRect(view.view());
        const QRectF target = view.actualRect();
        if (!m_full.isNull()) {
            // One to one: only the visible part is copied, never scaled.
            const QRectF visible = target.intersected(view.view());
            // At 100 % one full-image pixel is one device pixel, so the offset of the visible part
            // times the ratio gives the source rectangle.
            const QRectF source((visible.topLeft() - target.topLeft()) * ratio, visible.size() * ratio);
            painter.drawImage(visible, m_full, source);
        } else {
            if (!m_image.isNull()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(target, m_image);
            }
            // One to one at its place in the full image.
            if (m_region)
                painter.drawImage(QRectF(target.topLeft() + QPointF(m_region->offset) / ratio,
                                         QSizeF(m_region->pixels.size()) / ratio),
                                  m_region->pixels);
        }
        painter.restore();
    } else if (!m_image.isNull()) {
        const QRectF target = view.fitRect();
        // The cached copy is scaled to the fitted rectangle's device pixels and drawn at its own
        // size, so the painter does not rescale it.
        const QImage fitted = m_fitted.at(m_image, (target.size() * ratio).toSize());
        painter.drawImage(QRectF(target.topLeft(), QSizeF(fitted.size()) / ratio), fitted);
    }
    if (m_borderWidth > 0) {
        QPen pen(palette().color(QPalette::Highlight), m_borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen straddles the rectangle's edge, so insetting by half the width keeps the whole
        // stroke inside the widget. A width of 3 gives an inset of 1.5.
        const qreal half = m_borderWidth / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = m_lastDragAt = event->position();
    m_dragged = false;
    if (isZoomed())
        setCursor(Qt::ClosedHandCursor);
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPointF at = event->position();
    // Until the pointer moves past the drag distance nothing pans, and the release still counts as
    // a click.
    if (!m_dragged && (at - *m_pressAt).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
        return;
    m_dragged = true;
    if (isZoomed()) {
        syncViewport();
        // The delta is measured from the previous move, not from the press, so each step pans only
        // by its own increment.
        m_viewport.panBy(at - m_lastDragAt);
        update();
        if (onPanned)
            onPanned();
    }
    m_lastDragAt = at;
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return QWidget::mouseReleaseEvent(event);
    m_pressAt.reset();
    if (isZoomed())
        setCursor(Qt::OpenHandCursor);
    // exchange clears the flag for the next press while reading it.
    if (!std::exchange(m_dragged, false) && onClicked)
        onClicked(event->position());
}

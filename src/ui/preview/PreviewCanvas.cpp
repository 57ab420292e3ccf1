/*
 * Paints the preview image either fitted to the widget or at 100 % with a pan offset, and turns a
 * left click into a zoom toggle and a left drag into a pan. setImage supplies the fitted picture,
 * and m_fitted caches its scaled copy until the image changes. setFullImage takes the full-size
 * picture only while zoomed; until then the screen image is drawn at provisionalZoom. m_offset is
 * clamped again after every change to the picture size, the view size or the pan position.
 */
#include "PreviewCanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor ground(18, 18, 20);
// Until the full image is there, the screen image stands in at this magnification.
constexpr double provisionalZoom = 2.0;
// A press that moves less than this is a click.
constexpr double dragThreshold = 4.0;

} // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

void PreviewCanvas::setImage(const QImage& image, bool sharp)
{
    m_image = image;
    m_sharp = sharp;
    // Drops the cached scaled copy, so the next paint rescales from the new image.
    m_fitted.clear();
    // Zoomed in on the stand-in: the sharp image changes the provisional scale.
    if (m_zoomed)
        clampOffset();
    update();
}

void PreviewCanvas::setFullImage(const QImage& image)
{
    // A full image arriving after the user zoomed back out is ignored, so m_full is only set while
    // zoomed.
    if (!m_zoomed || image.isNull())
        return;
    // Keep the point at the centre of the view where it is as the scale changes.
    const QSizeF before = zoomedSize();
    const QPointF centre = QRectF(rect()).center();
    // The centre as a fraction of the picture: a 1000-wide picture at offset -200 in a 600-wide
    // view gives (300+200)/1000 = 0.5; with a 4000-wide picture the offset becomes 300 - 2000 =
    // -1700.
    const QPointF relative((centre.x() - m_offset.x()) / before.width(), (centre.y() - m_offset.y()) / before.height());
    m_full = image;
    const QSizeF after = zoomedSize();
    m_offset = centre - QPointF(relative.x() * after.width(), relative.y() * after.height());
    clampOffset();
    update();
}

void PreviewCanvas::clear()
{
    m_image = QImage();
    m_full = QImage();
    m_fitted.clear();
    m_sharp = false;
    m_zoomed = false;
    unsetCursor();
    update();
}

QRectF PreviewCanvas::fittedRect() const
{
    if (m_image.isNull())
        return {};
    const double ratio = devicePixelRatioF();
    QSizeF size = QSizeF(m_image.size()) / ratio;
    const QSizeF bounds = QSizeF(size).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    // A sharp image is never enlarged; a stand-in fills the place the sharp one will take.
    if (!m_sharp || bounds.width() < size.width())
        size = bounds;
    QRectF fitted(QPointF(), size);
    fitted.moveCenter(QRectF(rect()).center());
    return fitted;
}

QSizeF PreviewCanvas::zoomedSize() const
{
    const double ratio = devicePixelRatioF();
    if (!m_full.isNull())
        return QSizeF(m_full.size()) / ratio;
    return QSizeF(m_image.size()) * provisionalZoom / ratio;
}

void PreviewCanvas::toggleZoom(QPointF at)
{
    if (m_zoomed) {
        m_zoomed = false;
        // Dropping the full image means the next zoom-in starts at the provisional scale and asks
        // for it again through onZoomIn.
        m_full = QImage();
        unsetCursor();
        update();
        return;
    }
    const QRectF fitted = fittedRect();
    if (fitted.isEmpty())
        return;
    // The image point under `at` stays under it.
    const double x = std::clamp((at.x() - fitted.left()) / fitted.width(), 0.0, 1.0);
    const double y = std::clamp((at.y() - fitted.top()) / fitted.height(), 0.0, 1.0);
    m_zoomed = true;
    const QSizeF zoomed = zoomedSize();
    // A click at x=500 on a fitted rect with left 100 and width 800 gives 0.5; with a 3000-wide
    // zoomed size the offset is 500 - 1500 = -1000.
    m_offset = at - QPointF(x * zoomed.width(), y * zoomed.height());
    clampOffset();
    setCursor(Qt::OpenHandCursor);
    update();
    if (onZoomIn)
        onZoomIn();
}

void PreviewCanvas::clampOffset()
{
    const QSizeF zoomed = zoomedSize();
    const auto clampAxis = [](double offset, double picture, double view) {
        // A 3000-wide picture in a 1000-wide view keeps its offset within [-2000, 0]; a 600-wide
        // one is centred at offset 200.
        if (picture <= view)
            return (view - picture) / 2;
        return std::clamp(offset, view - picture, 0.0);
    };
    m_offset = QPointF(clampAxis(m_offset.x(), zoomed.width(), width()),
                       clampAxis(m_offset.y(), zoomed.height(), height()));
}

void PreviewCanvas::resizeEvent(QResizeEvent*)
{
    if (m_zoomed)
        clampOffset();
}

void PreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ground);
    if (m_image.isNull())
        return;
    const double ratio = devicePixelRatioF();
    if (m_zoomed) {
        const QImage& source = m_full.isNull() ? m_image : m_full;
        const QRectF target(m_offset, zoomedSize());
        if (!m_full.isNull()) {
            // One to one: only the visible part is copied, no scaling.
            const QRectF visible = target.intersected(QRectF(rect()));
            // Source coordinates are image pixels, so view distances are multiplied by the device
            // pixel ratio.
            const QRectF sourceRect((visible.topLeft() - target.topLeft()) * ratio, visible.size() * ratio);
            painter.drawImage(visible, source, sourceRect);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, source);
        }
        return;
    }
    const QRectF fitted = fittedRect();
    // The fitted size is taken in device pixels, so the cached copy is sharp on high-density
    // screens; it is drawn back at that size divided by the ratio.
    const QImage image = m_fitted.at(m_image, (fitted.size() * ratio).toSize());
    painter.drawImage(QRectF(fitted.topLeft(), QSizeF(image.size()) / ratio), image);
}

void PreviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = m_lastDragAt = event->position();
    m_dragged = false;
    if (m_zoomed)
        setCursor(Qt::ClosedHandCursor);
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPointF at = event->position();
    // Until the movement since the press reaches the threshold, this stays a click; once crossed,
    // it is a drag until release.
    if (!m_dragged && (at - m_pressAt).manhattanLength() < dragThreshold)
        return;
    m_dragged = true;
    if (m_zoomed) {
        // Each move adds only its own step since the previous move, not the distance from the
        // press.
        m_offset += at - m_lastDragAt;
        clampOffset();
        update();
    }
    m_lastDragAt = at;
}

void PreviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (m_zoomed)
        setCursor(Qt::OpenHandCursor);
    // Only a press that never crossed the threshold toggles the zoom.
    if (!m_dragged)
        toggleZoom(event->position());
}

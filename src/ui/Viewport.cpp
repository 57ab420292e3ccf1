#include "Viewport.h"

#include <algorithm>
#include <cmath>

namespace {

// Where an image of `span` is centred on a view of `view` around `center`:
// never so far that the view shows beyond the image's edge.
qreal clampAxis(qreal center, qreal span, qreal view)
{
    if (span <= view)
        return 0.5;
    const qreal margin = view / 2 / span;
    return std::clamp(center, margin, 1 - margin);
}

} // namespace

Viewport::Viewport(QRectF view, QSizeF imagePixels, qreal devicePixelRatio)
    : m_view(view), m_image(imagePixels), m_ratio(devicePixelRatio)
{
}

QPointF Viewport::snapped(QPointF point) const
{
    return {std::round(point.x() * m_ratio) / m_ratio, std::round(point.y() * m_ratio) / m_ratio};
}

QRectF Viewport::fitRect() const
{
    if (isEmpty())
        return {};
    QSizeF size = naturalSize();
    const QSizeF bounds = size.scaled(m_view.size(), Qt::KeepAspectRatio);
    if (m_enlarges || bounds.width() < size.width())
        size = bounds;
    // Whole device pixels, at least one, so a copy scaled to this size is drawn unscaled.
    const QSizeF devicePixels(std::max(1.0, std::round(size.width() * m_ratio)),
                              std::max(1.0, std::round(size.height() * m_ratio)));
    size = devicePixels / m_ratio;
    const QPointF middle = m_view.center();
    return {snapped(middle - QPointF(size.width() / 2, size.height() / 2)), size};
}

QRectF Viewport::actualRect() const
{
    if (isEmpty())
        return {};
    const QSizeF size = actualSize();
    const QPointF middle = center();
    return {snapped(m_view.center() - QPointF(middle.x() * size.width(), middle.y() * size.height())), size};
}

QPointF Viewport::clamped(QPointF center) const
{
    if (isEmpty())
        return center;
    const QSizeF span = actualSize();
    return {clampAxis(center.x(), span.width(), m_view.width()),
            clampAxis(center.y(), span.height(), m_view.height())};
}

void Viewport::zoomAt(QPointF viewPoint)
{
    const QRectF shown = imageRect();
    if (shown.isEmpty())
        return;
    const QPointF spot(std::clamp((viewPoint.x() - shown.left()) / shown.width(), 0.0, 1.0),
                       std::clamp((viewPoint.y() - shown.top()) / shown.height(), 0.0, 1.0));
    // At 100 % the spot lies at viewPoint; the middle of the view is as far from it.
    const QSizeF size = actualSize();
    const QPointF offset = m_view.center() - viewPoint;
    zoomOnto(spot + QPointF(offset.x() / size.width(), offset.y() / size.height()));
}

void Viewport::zoomOnto(QPointF imagePoint)
{
    m_zoomed = true;
    // Kept as asked, and clamped when read: a stand-in smaller than the image
    // may not reach the point, and the full-size image that follows then does.
    m_center = imagePoint;
}

void Viewport::panBy(QPointF delta)
{
    if (isEmpty())
        return;
    const QSizeF size = actualSize();
    m_center = clamped(center() - QPointF(delta.x() / size.width(), delta.y() / size.height()));
}

std::optional<QPointF> Viewport::toImage(QPointF viewPoint) const
{
    const QRectF shown = imageRect();
    if (shown.isEmpty() || !shown.contains(viewPoint))
        return std::nullopt;
    return QPointF((viewPoint.x() - shown.left()) / shown.width(), (viewPoint.y() - shown.top()) / shown.height());
}

QPointF Viewport::toView(QPointF imagePoint) const
{
    const QRectF shown = imageRect();
    return {shown.left() + imagePoint.x() * shown.width(), shown.top() + imagePoint.y() * shown.height()};
}

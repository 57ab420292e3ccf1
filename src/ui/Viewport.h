#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where an image lies in a view that shows it either fitted or at 100 % (one
// image pixel per device pixel) around a center the user pans. A plain value:
// it draws nothing and knows no widget.
//
// View coordinates are the widget's logical pixels. Image coordinates run from
// (0, 0) at the image's top-left corner to (1, 1) at its bottom-right, so a
// spot keeps its coordinates when a reduced copy gives way to the full-size
// image, and two images of one scene side by side can be held at the same spot.
//
// Held once here for every image view:
// - Fitted, an image is never enlarged beyond 100 %: a culler judges a small
//   image at its real size, and zooms for more. Only a reduced copy standing in
//   for a larger image is enlarged (setEnlargesToFit), filling the place the
//   real one takes.
// - Both rectangles start on whole device pixels and the fitted one spans
//   whole device pixels: a copy scaled to its size, or the image at 100 %,
//   lands one to one and the painter never resamples it.
// - At 100 % an image larger than the view always covers it, one smaller is
//   centred; panning and zooming stop there.
class Viewport {
public:
    Viewport() = default;
    // `view`: the area the image is shown in; `imagePixels`: its size at 100 %.
    Viewport(QRectF view, QSizeF imagePixels, qreal devicePixelRatio = 1);

    void setView(QRectF view) { m_view = view; }
    QRectF view() const { return m_view; }
    void setImageSize(QSizeF pixels) { m_image = pixels; }
    QSizeF imageSize() const { return m_image; }
    void setDevicePixelRatio(qreal ratio) { m_ratio = ratio; }
    void setEnlargesToFit(bool on) { m_enlarges = on; }
    // What 100 % enlarges the image by: above 1 while a reduced copy stands in
    // for the full-size image, guessing how much larger that is.
    void setStandInScale(qreal scale) { m_standInScale = scale; }

    bool isZoomed() const { return m_zoomed; }
    // The image point in the middle of the view at 100 %, as far as the image lets it be there.
    QPointF center() const { return clamped(m_center); }
    // The image point asked to be in the middle, before the edges had their
    // say: where it stays when a larger image takes the place of a stand-in.
    QPointF askedCenter() const { return m_center; }

    // The image fitted to the view, centred; empty without an image or a view.
    QRectF fitRect() const;
    // The image at 100 % around center().
    QRectF actualRect() const;
    // The one of the two on show.
    QRectF imageRect() const { return m_zoomed ? actualRect() : fitRect(); }

    // 100 %, keeping the image point under `viewPoint` (or the nearest one on
    // the image) where it is, as far as the edges allow. Nothing without an image.
    void zoomAt(QPointF viewPoint);
    // 100 % with `imagePoint` in the middle, as far as the edges allow.
    void zoomOnto(QPointF imagePoint);
    void fit() { m_zoomed = false; }
    // Moves the image at 100 % by `delta` (view coordinates).
    void panBy(QPointF delta);

    // The image point under `viewPoint`; none off the image.
    std::optional<QPointF> toImage(QPointF viewPoint) const;
    QPointF toView(QPointF imagePoint) const;

private:
    bool isEmpty() const { return m_view.isEmpty() || m_image.isEmpty(); }
    // The image at 100 % in view coordinates.
    QSizeF actualSize() const { return m_image * m_standInScale / m_ratio; }
    // The image at its own size, the most a fitted image is shown at.
    QSizeF naturalSize() const { return m_image / m_ratio; }
    QPointF clamped(QPointF center) const;
    QPointF snapped(QPointF point) const;

    QRectF m_view;
    QSizeF m_image;
    qreal m_ratio = 1;
    bool m_enlarges = false;
    qreal m_standInScale = 1;
    bool m_zoomed = false;
    QPointF m_center{0.5, 0.5};
};

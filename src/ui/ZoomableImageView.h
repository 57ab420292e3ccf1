#pragma once

#include "FittedImage.h"
#include "Viewport.h"

#include "imageio/FullImageRegion.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

// An image shown fitted to the view, or at 100 % panned by dragging: the
// preview and each side of the compare view. Where the image lies is a
// Viewport (which holds the fitting, snapping and edge rules); this draws it
// and turns the mouse into clicks and pans.
//
// - A press that moves less than the platform's drag distance
//   (QStyleHints::startDragDistance) is a click; what a click does is the
//   owner's.
// - At 100 % before the full-size image has come, the fitted image stands in
//   at twice its size, so zooming answers at once; the full-size image then
//   takes its place around the same spot. A region of the full-size image
//   may come first: it is drawn at its place in the full-size image, over
//   the fitted one enlarged to that size.
// - Back to fitting, the full-size image is let go: it is big.
class ZoomableImageView : public QWidget {
public:
    explicit ZoomableImageView(QWidget* parent = nullptr);

    // The image fitted to the view. `reduced`: a smaller copy standing in for
    // a larger image, which may be enlarged to fill the place the image takes.
    void setImage(const QImage& image, bool reduced = false);
    const QImage& image() const { return m_image; }
    // The full-size image for 100 %; ignored while fitted.
    void setFullImage(const QImage& image);
    const QImage& fullImage() const { return m_full; }
    // A part of the full-size image to show until that comes; ignored while
    // fitted or once it is there.
    void setFullImageRegion(const FullImageRegion& region);
    const std::optional<FullImageRegion>& fullImageRegion() const { return m_region; }
    // At 100 %, what the view shows is full-size pixels, not an enlarged stand-in.
    bool showsActualPixels() const;
    // No image, fitted.
    void clear();

    bool isZoomed() const { return m_viewport.isZoomed(); }
    // 100 % keeping the image point under `at` (view coordinates) where it is.
    void zoomAt(QPointF at);
    // 100 % with `imagePoint` (image coordinates) in the middle, as far as the edges allow.
    void zoomOnto(QPointF imagePoint);
    void fit();
    // The image point in the middle of the view at 100 %.
    QPointF center() const { return viewport().center(); }
    // The image point asked to be in the middle at 100 %, edges aside.
    QPointF askedCenter() const { return viewport().askedCenter(); }
    // The view's size in device pixels: what 100 % shows of the image.
    QSize devicePixelSize() const;
    // The image point under `pos`, when there is one.
    std::optional<QPointF> imagePointAt(QPointF pos) const { return viewport().toImage(pos); }

    // Space kept around the image; a highlight frame of `borderWidth` is drawn in it.
    void setMargin(int margin);
    void setBorderWidth(int width);
    int borderWidth() const { return m_borderWidth; }

    // A press and release without a drag, at `at`.
    std::function<void(QPointF at)> onClicked;
    // The user dragged the image at 100 %.
    std::function<void()> onPanned;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Brings m_viewport up to date with the widget's size, screen and images.
    void syncViewport() const;
    const Viewport& viewport() const
    {
        syncViewport();
        return m_viewport;
    }
    void zoomed();

    QImage m_image;
    bool m_reduced = false;
    QImage m_full;
    std::optional<FullImageRegion> m_region;
    FittedImage m_fitted; // m_image at the fitted rectangle's device pixels
    int m_margin = 0;
    int m_borderWidth = 0;
    mutable Viewport m_viewport;
    std::optional<QPointF> m_pressAt;
    QPointF m_lastDragAt;
    bool m_dragged = false;
};

#pragma once

#include "FittedImage.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>

// The image area of the preview: the picture centred on a dark ground,
// fitted to the view, or at 100 % (one image pixel per device pixel) around
// the point the user zoomed at, panned by dragging.
class PreviewCanvas : public QWidget {
public:
    explicit PreviewCanvas(QWidget* parent = nullptr);

    // The picture fitted to the view: a stand-in (`sharp` false, stretched to
    // fill the view) or the screen-size image (drawn no larger than its pixels).
    void setImage(const QImage& image, bool sharp);
    // The full-size image for the 100 % view.
    void setFullImage(const QImage& image);
    void clear();

    const QImage& image() const { return m_image; }
    bool isSharp() const { return m_sharp; }
    bool hasFullImage() const { return !m_full.isNull(); }

    // 100 % around `at` (view coordinates), or back to the fitted view.
    void toggleZoom(QPointF at);
    bool isZoomed() const { return m_zoomed; }

    // The 100 % view has begun and wants the full-size image.
    std::function<void()> onZoomIn;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the fitted picture lies, in view coordinates.
    QRectF fittedRect() const;
    // The size of the picture at 100 %, in view coordinates.
    QSizeF zoomedSize() const;
    // Keeps a picture larger than the view covering it, and a smaller one centred.
    void clampOffset();

    QImage m_image;
    bool m_sharp = false;
    QImage m_full;
    // m_image scaled to the fitted rectangle's device pixels, made when first painted.
    FittedImage m_fitted;
    bool m_zoomed = false;
    QPointF m_offset; // top-left of the zoomed picture
    QPointF m_pressAt;
    QPointF m_lastDragAt;
    bool m_dragged = false;
};

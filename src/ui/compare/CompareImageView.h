#pragma once

#include "FittedImage.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

// One side of the compare view: the image scaled to fit, or at 100 % (one image
// pixel per device pixel) around a point given relative to the image, so two
// sides can be held at the same spot. A click and a drag are told apart.
class CompareImageView : public QWidget {
public:
    static constexpr int focusBorderWidth = 3;

    explicit CompareImageView(QWidget* parent = nullptr);

    // The fitted image; absent leaves the side empty.
    void setImage(const std::optional<QImage>& image);
    const QImage& image() const { return m_image; }

    // The full-size image shown at 100 %; until it is there the fitted one stays.
    void setFullImage(const QImage& image);
    const QImage& fullImage() const { return m_full; }

    void setBorderWidth(int width);
    int borderWidth() const { return m_borderWidth; }

    // `center` is a point relative to the image, (0.5, 0.5) its middle.
    void setActualPixels(bool on);
    bool showsActualPixels() const { return m_actualPixels; }
    void setCenter(QPointF center);
    // The point in the middle of the pane, as far as the image lets it be there.
    QPointF center() const;

    // The point of the image under `pos` relative to the image, when there is one.
    std::optional<QPointF> imagePointAt(QPoint pos) const;

    std::function<void()> onClicked;
    std::function<void(QPointF center)> onPanned; // the user dragged the 100 % image

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool panning() const { return m_actualPixels && !m_full.isNull(); }
    QRect contentRect() const;
    // Where the fitted image lies in the pane, in widget coordinates.
    QRectF fittedRect() const;
    // The full image's size on screen in widget coordinates at 100 %.
    QSizeF actualSize() const;
    QPointF clampedCenter(QPointF center) const;

    QImage m_image;
    QImage m_full;
    FittedImage m_fitted; // m_image at the pane's size in device pixels
    int m_borderWidth = 0;
    bool m_actualPixels = false;
    QPointF m_center{0.5, 0.5};
    std::optional<QPoint> m_pressPosition;
    QPointF m_pressCenter;
    bool m_dragging = false;
};

#pragma once

#include <QWidget>

#include <functional>

class PreviewCaption;
class PreviewImageLoader;
class PreviewModel;
class ZoomableImageView;

// The full-size preview window: one image at a time, fitted on a dark ground,
// with its name, position and rating below. It pages through its data
// source's list and asks its delegate first about every key.
//
// Keys, through the shared key map: Left/Up and Right/Down page; F or Return
// toggles full screen; Escape leaves full screen, else closes; Z toggles 100 %
// on the image's sharpest region when the data source knows it, else at the
// pointer; a click toggles it at the pointer; dragging pans.
class PreviewPanel : public QWidget {
    Q_OBJECT

public:
    explicit PreviewPanel(PreviewModel* dataSource);
    ~PreviewPanel() override;

    // The data source's list was replaced.
    void reloadData();
    void setCurrentPreviewItemIndex(qsizetype index);
    qsizetype currentPreviewItemIndex() const { return m_index; }
    // The image on show changed (its rating): the caption follows.
    void refreshCurrentPreviewItem();

    // Shows the window and gives it the keyboard.
    void makeKeyAndOrderFront();
    void orderOut();

    ZoomableImageView* imageView() const { return m_imageView; }
    // The screen-size image is on show, not a stand-in.
    bool showsSharpImage() const { return m_sharp; }
    PreviewCaption* caption() const { return m_caption; }
    PreviewImageLoader& loader() const { return *m_loader; }

    // The window has closed, by any means.
    std::function<void()> onClosed;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void page(int step);
    void toggleFullScreen();
    void showScreenImage(const QImage& image);
    // 100 % around `at` (the image view's coordinates), or back to fitting.
    void toggleZoom(QPointF at);
    // Z: 100 % on the sharpest region, else as a click at the pointer, or back to fitting.
    void toggleZoomFromKeyboard();
    void zoomed();
    void updateTarget();

    PreviewModel* m_dataSource;
    ZoomableImageView* m_imageView;
    PreviewCaption* m_caption;
    PreviewImageLoader* m_loader;
    qsizetype m_index = -1;
    bool m_placed = false;
    bool m_sharp = false;
    // Counts the images put on show, so a late stand-in is not shown over a newer image.
    quint64 m_showToken = 0;
};

/*
 * The window that shows one image of the model's list at a time. setCurrentPreviewItemIndex clamps
 * the index, updates the caption, clears the view and asks the loader for the screen image; if the
 * loader has no cached copy, it shows the model's placeholder until the loader's onScreenImage
 * callback brings the sharp one. m_showToken and m_sharp together keep a late placeholder from
 * covering a newer or sharper image. Zooming, by click or Z, asks the loader for the full-size
 * region around the zoom centre. Keys reach the model first, then paging, full screen, close and
 * zoom.
 */
#include "PreviewPanel.h"

#include "PreviewCaption.h"
#include "PreviewImageLoader.h"
#include "PreviewModel.h"
#include "KeyMap.h"
#include "ZoomableImageView.h"

#include "decoding/DecodeWorkerPool.h"
#include "platform/FilePath.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr QSize defaultSize(1100, 760);

} // namespace

// The three decoders all go through the shared DecodeWorkerPool. The loader is a child of this
// widget, so it goes away with the panel. Its callbacks ignore the url because the loader reports
// only for the image on show.
PreviewPanel::PreviewPanel(PreviewModel* dataSource)
    : QWidget(nullptr, Qt::Window)
    , m_dataSource(dataSource)
    , m_imageView(new ZoomableImageView(this))
    , m_caption(new PreviewCaption(this))
    , m_loader(new PreviewImageLoader(
          [](const QString& path, QSize target) { return DecodeWorkerPool::shared().screenImage(path, target); },
          [](const QString& path) { return DecodeWorkerPool::shared().fullImage(path); },
          [](const QString& path, QPointF center, QSize size) {
              return DecodeWorkerPool::shared().fullImageRegion(path, center, size);
          },
          this))
{
    // Without strong focus, keyPressEvent would not receive the paging and zoom keys.
    setFocusPolicy(Qt::StrongFocus);
    // Closing the main window quits even while the preview is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor(18, 18, 20));
    setPalette(colors);
    resize(defaultSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_imageView, 1);
    layout->addWidget(m_caption);

    m_loader->onScreenImage = [this](const QString&, const QImage& image) { showScreenImage(image); };
    m_loader->onFullImage = [this](const QString&, const QImage& image) { m_imageView->setFullImage(image); };
    m_loader->onRegion = [this](const QString&, const FullImageRegion& region) {
        m_imageView->setFullImageRegion(region);
    };
    m_imageView->onClicked = [this](QPointF at) { toggleZoom(at); };
}

PreviewPanel::~PreviewPanel() = default;

void PreviewPanel::reloadData()
{
    m_loader->setItems(m_dataSource->urls);
    // The old index means nothing in the new list; present() follows this with
    // setCurrentPreviewItemIndex.
    m_index = -1;
}

void PreviewPanel::updateTarget()
{
    // Decoded for the whole screen, so going full screen needs no new decode.
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize logical = shownOn ? shownOn->size() : defaultSize;
    // The target is in device pixels: a 1440 × 900 logical screen at ratio 2.0 gives 2880 × 1800.
    // A changed size makes the loader forget its cached images.
    m_loader->setTarget((QSizeF(logical) * devicePixelRatioF()).toSize());
}

void PreviewPanel::setCurrentPreviewItemIndex(qsizetype index)
{
    const qsizetype count = m_dataSource->numberOfPreviewItems();
    if (count == 0)
        return;
    // An index out of range is clamped, not refused: 7 in a list of 5 shows index 4.
    m_index = std::clamp<qsizetype>(index, 0, count - 1);
    const QString url = *m_dataSource->previewItemAt(m_index);
    // The token is bumped before the placeholder is asked for, so any placeholder callback still
    // pending for an earlier image fails its token check.
    const quint64 token = ++m_showToken;
    refreshCurrentPreviewItem();
    emit m_dataSource->currentItemChanged(url);
    // Clearing the view and m_sharp here keeps the previous image from showing under the new
    // caption until the new image arrives.
    m_imageView->clear();
    m_sharp = false;
    // The target is set before show() so that any decode started there uses the screen the window
    // is on now.
    updateTarget();
    if (const std::optional<QImage> sharp = m_loader->show(m_index)) {
        showScreenImage(*sharp);
        return;
    }
    if (!m_dataSource->placeholderFor)
        return;
    // `done` may run later, after the panel is gone; the QPointer turns that call into nothing.
    QPointer<PreviewPanel> self(this);
    m_dataSource->placeholderFor(url, [self, token](const QImage& image) {
        // Only while this image is on show and its sharp version has not come.
        if (self && self->m_showToken == token && !self->m_sharp && !image.isNull())
            self->m_imageView->setImage(image, true);
    });
}

void PreviewPanel::showScreenImage(const QImage& image)
{
    // An image that does not decode keeps its stand-in, if it has one.
    if (image.isNull())
        return;
    m_imageView->setImage(image);
    m_sharp = true;
}

void PreviewPanel::toggleZoom(QPointF at)
{
    if (m_imageView->isZoomed()) {
        m_imageView->fit();
        return;
    }
    // Only zooming in asks for full-size pixels; fitting back returns above without a request.
    m_imageView->zoomAt(at);
    zoomed();
}

void PreviewPanel::toggleZoomFromKeyboard()
{
    const std::optional<QString> url = m_dataSource->previewItemAt(m_index);
    // The sharpest region is used only to zoom in, and only once an image is on show. When the
    // view is already zoomed, the code falls through to toggleZoom, which fits.
    if (url && m_dataSource->sharpestRegionOf && !m_imageView->isZoomed() && !m_imageView->image().isNull()) {
        if (const std::optional<QPointF> sharpest = m_dataSource->sharpestRegionOf(*url)) {
            m_imageView->zoomOnto(*sharpest);
            zoomed();
            return;
        }
    }
    const QPoint pointer = m_imageView->mapFromGlobal(QCursor::pos());
    // With the pointer outside the view, Z zooms at the view's centre.
    toggleZoom(m_imageView->rect().contains(pointer) ? QPointF(pointer) : QRectF(m_imageView->rect()).center());
}

void PreviewPanel::zoomed()
{
    // The check skips the request when zoomAt left the view unzoomed. The region asked for is
    // sized from the view's device-pixel size.
    if (m_imageView->isZoomed())
        m_loader->requestFullSize(m_imageView->askedCenter(),
                                  FullImageLoader::regionSize(m_imageView->devicePixelSize()));
}

void PreviewPanel::refreshCurrentPreviewItem()
{
    const std::optional<QString> url = m_dataSource->previewItemAt(m_index);
    if (!url)
        return;
    const QString name = FilePath::displayName(FilePath::fileNameOf(*url));
    const int rating = m_dataSource->ratingOf ? m_dataSource->ratingOf(*url) : 0;
    const ColourLabel label = m_dataSource->labelOf ? m_dataSource->labelOf(*url) : ColourLabel::none;
    // The position is one-based: index 0 of 12 reads as 1 of 12.
    m_caption->setCaption(name, m_index + 1, m_dataSource->numberOfPreviewItems(), rating, label);
    setWindowTitle(name);
}

void PreviewPanel::makeKeyAndOrderFront()
{
    // Placement happens only once, so later openings keep any place and size the user gave the
    // window. An available area of 1000 × 800 gives an 850 × 680 frame.
    if (!m_placed) {
        // First opening: most of the screen the user works on, centred.
        m_placed = true;
        const QWidget* active = QApplication::activeWindow();
        const QScreen* on = active && active->screen() ? active->screen() : QGuiApplication::primaryScreen();
        if (on) {
            const QRect available = on->availableGeometry();
            QRect frame(QPoint(), (QSizeF(available.size()) * 0.85).toSize());
            frame.moveCenter(available.center());
            setGeometry(frame);
        }
    }
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void PreviewPanel::orderOut() { close(); }

void PreviewPanel::page(int step)
{
    const qsizetype target = m_index + step;
    // Paging stops at either end; it never wraps.
    if (target < 0 || target >= m_dataSource->numberOfPreviewItems())
        return;
    setCurrentPreviewItemIndex(target);
}

void PreviewPanel::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void PreviewPanel::keyPressEvent(QKeyEvent* event)
{
    const KeyMap::Action action = KeyMap::action(*event);
    // The model takes Space and the mark keys before the panel's own commands.
    if (m_dataSource->handle(action))
        return;
    switch (action.command) {
    case KeyMap::Command::left:
    case KeyMap::Command::up:
        page(-1);
        return;
    case KeyMap::Command::right:
    case KeyMap::Command::down:
        page(1);
        return;
    case KeyMap::Command::toggleFullScreen:
        toggleFullScreen();
        return;
    case KeyMap::Command::close:
        // Escape leaves full screen first; a second press closes.
        if (isFullScreen())
            showNormal();
        else
            orderOut();
        return;
    case KeyMap::Command::toggleZoom:
        toggleZoomFromKeyboard();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PreviewPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The screen is known for sure only once the window is shown.
    updateTarget();
}

void PreviewPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides that the window system sends on its own, such as minimizing, keep the image and the
    // cache; only a hide by the program, such as close(), resets them.
    if (event->spontaneous())
        return;
    // Nothing stays decoded while the preview is shut.
    m_loader->clear();
    m_imageView->clear();
    m_sharp = false;
    m_index = -1;
    // Dropping the full-screen state means the next opening starts as a normal window.
    if (isFullScreen())
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    if (onClosed)
        onClosed();
}

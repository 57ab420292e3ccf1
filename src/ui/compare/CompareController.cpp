/*
 * Builds the side-by-side panel on first use, with two ZoomableImageView sides and their captions,
 * and drives it from a CompareSession. Each change of pair goes through loadPair. It invalidates
 * earlier fitted loads, empties any side whose file changed and queues fitted decodes on the work
 * queue; at 100 % it also asks for the full-size images. The FullImageLoader decodes full images
 * and regions on its own queue. Its callbacks pass a result only to a side still showing that
 * file, and only while 100 % is on. Once both fitted images of a pair arrive, the loader's dwell
 * starts.
 */
#include "compare/CompareController.h"

#include "LabelMark.h"
#include "Strings.h"

#include "decoding/DecodeWorkerPool.h"
#include "platform/FilePath.h"
#include "platform/WorkQueue.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString panelTitle = QStringLiteral("并排对比（←/→ 切对 · 点击定焦点 · 1–5 给焦点图评分）");
constexpr int inset = 8;
constexpr int captionPointSize = 12;
// A region for each side at once; the background decodes one full image at a time.
constexpr int fullDecodeThreads = 2;

// An image that reached the size a side decodes at is a reduced copy of a larger
// one, which fitting may enlarge; one below it is the whole image, never enlarged.
bool isReduced(const std::optional<QImage>& image)
{
    // Example: 1600×1067 reached the limit and counts as reduced; 1200×800 is the whole image and
    // is never shown above 100 %.
    return image && std::max(image->width(), image->height()) >= CompareController::compareMaxPixelSize;
}
} // namespace

CompareController::CompareController(WorkQueue& workQueue, QWidget* owner, QObject* parent)
    : QObject(parent)
    , m_workQueue(workQueue)
    , m_owner(owner)
    , m_fullImages([](const QString& path) { return DecodeWorkerPool::shared().fullImage(path); },
                   [](const QString& path, QPointF center, QSize size) {
                       return DecodeWorkerPool::shared().fullImageRegion(path, center, size);
                   },
                   m_fullQueue, 0)
    , m_fullQueue(QStringLiteral("lumetta.compare.full"), QThread::InheritPriority, fullDecodeThreads)
{
    // Both results are routed to the sides by URL, below.
    m_fullImages.onFullImage = [this](const QString& url, const QImage& image) { fullImageDecoded(url, image); };
    m_fullImages.onRegion = [this](const QString& url, const FullImageRegion& region) {
        fullImageRegionDecoded(url, region);
    };
}

CompareController::~CompareController()
{
    // Pending full decodes are dropped first, then the panel goes. The QPointer is null if the
    // owner already destroyed it, and deleting null does nothing.
    m_fullQueue.discardPending();
    delete m_window.data();
}

void CompareController::show(const QList<QString>& urls)
{
    // Fewer than two files leave the session and panel as they were.
    if (urls.size() < 2)
        return;
    m_session = CompareSession{urls, 0, true};
    ensureWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    loadPair();
}

void CompareController::hide()
{
    // Everything on its way is dropped even when no panel was ever built.
    m_loads.invalidate();
    m_fullQueue.discardPending();
    m_fullImages.clear();
    if (!m_window)
        return;
    // The session stays; the next show() replaces it.
    m_window->hide();
    // Full-size images are big; the next look decodes them again.
    for (ZoomableImageView* side : {m_leftImageView.data(), m_rightImageView.data()})
        side->setFullImage({});
}

bool CompareController::isVisible() const { return m_window && m_window->isVisible(); }

void CompareController::ensureWindow()
{
    if (m_window)
        return;
    auto* panel = new ComparePanel(m_owner);
    panel->setWindowTitle(panelTitle);
    panel->resize(panelSize);
    // The panel is centred on the owner's screen, or on the primary screen without an owner; with
    // no screen it stays where Qt puts it.
    if (const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), panelSize);
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->controller = this;
    auto* sides = new QHBoxLayout(panel);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);
    // The equal stretch and the Ignored horizontal policy split the panel into halves whatever the
    // images' sizes.
    sides->addWidget(makeSide(Side::left), 1);
    sides->addWidget(makeSide(Side::right), 1);
    m_window = panel;
}

QWidget* CompareController::makeSide(Side side)
{
    auto* container = new QWidget;
    container->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto* image = new ZoomableImageView;
    // The margin is as wide as the focus frame, so the frame drawn in it never covers the image.
    image->setMargin(focusBorderWidth);
    image->setObjectName(side == Side::left ? QStringLiteral("compareLeft") : QStringLiteral("compareRight"));
    auto* caption = new QLabel;
    // Rich text for the label's chip; the file name is escaped, so it always reads as written.
    caption->setTextFormat(Qt::RichText);
    caption->setAlignment(Qt::AlignCenter);
    // Ignored horizontally, so a long file name cannot widen its side.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont font = caption->font();
    font.setPointSize(captionPointSize);
    caption->setFont(font);
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(inset);
    column->addWidget(image, 1);
    column->addWidget(caption);

    // The QPointer makes a callback that comes after the controller is gone do nothing.
    QPointer<CompareController> self(this);
    image->onClicked = [self, side](QPointF) {
        if (self)
            self->sideClicked(side);
    };
    // Dragging one side drags the other along, keeping the sides' spots as Z set them.
    image->onPanned = [self, side] {
        // The dragged side leads and the other follows at m_panOffset. Example: left centre (0.3,
        // 0.5) with offset (0.1, 0) sends the right side to (0.4, 0.5). zoomOnto does not raise
        // onPanned, so the follower never drags back.
        if (!self || !self->m_window)
            return;
        if (side == Side::left)
            self->m_rightImageView->zoomOnto(self->m_leftImageView->center() + self->m_panOffset);
        else
            self->m_leftImageView->zoomOnto(self->m_rightImageView->center() - self->m_panOffset);
    };
    (side == Side::left ? m_leftImageView : m_rightImageView) = image;
    (side == Side::left ? m_leftLabel : m_rightLabel) = caption;
    // The caller's layout takes ownership of the container.
    return container;
}

std::optional<QString> CompareController::urlOf(Side side) const
{
    if (!m_session)
        return std::nullopt;
    return side == Side::left ? m_session->leftURL() : m_session->rightURL();
}

void CompareController::loadPair()
{
    // Nothing is loaded before the first show or without a panel.
    if (!m_session || !m_window)
        return;
    // Invalidating first drops fitted results still coming for the previous pair.
    m_loads.invalidate();
    updateFocusBorders();
    refreshLabels();
    QList<QString> urls;
    for (const Side side : {Side::left, Side::right}) {
        if (const std::optional<QString> url = urlOf(side))
            urls.append(*url);
    }
    m_fullImages.setShownImages(urls);
    // Only sides with a file are counted, so a single file reaches zero after one result.
    m_fittedAwaited = int(urls.size());
    for (const Side side : {Side::left, Side::right}) {
        const std::optional<QString> url = urlOf(side);
        QString& shown = side == Side::left ? m_leftShown : m_rightShown;
        // A side that changes file is emptied at once, never showing the old file under the new name.
        if (url.value_or(QString()) != shown) {
            ZoomableImageView* sideView = view(side);
            // Read before fit(), so the old file's spot can be carried over.
            const QPointF spot = sideView->askedCenter();
            sideView->setImage({});
            // Lets go of the old file's full image and of any part of it.
            sideView->fit();
            shown = url.value_or(QString());
            // At 100 %, a new file shows its own sharpest region where that is known, else the same spot.
            if (m_actualPixels)
                sideView->zoomOnto(sharpestRegionOf(url).value_or(spot));
        }
        if (url)
            load(side, *url);
    }
    if (m_actualPixels) {
        // The offset is taken again from the new pair's centres.
        m_panOffset = m_rightImageView->center() - m_leftImageView->center();
        loadFullImages();
    }
}

std::optional<QPointF> CompareController::sharpestRegionOf(const std::optional<QString>& url) const
{
    // None when there is no file or no provider.
    return url && sharpestRegionProvider ? sharpestRegionProvider(*url) : std::nullopt;
}

void CompareController::loadFullImages()
{
    for (const Side side : {Side::left, Side::right}) {
        ZoomableImageView* sideView = view(side);
        // A side that already holds its full image is skipped; the others ask for the region
        // around their asked centre, sized from the view's device pixels.
        if (const std::optional<QString> url = urlOf(side); url && sideView->fullImage().isNull())
            m_fullImages.request(*url, sideView->askedCenter(),
                                 FullImageLoader::regionSize(sideView->devicePixelSize()));
    }
}

void CompareController::fullImageDecoded(const QString& url, const QImage& image)
{
    for (const Side side : {Side::left, Side::right}) {
        // Results that arrive after leaving 100 %, or for a file no longer shown, are dropped.
        if (m_actualPixels && urlOf(side) == url)
            view(side)->setFullImage(image);
    }
}

void CompareController::fullImageRegionDecoded(const QString& url, const FullImageRegion& region)
{
    for (const Side side : {Side::left, Side::right}) {
        if (m_actualPixels && urlOf(side) == url)
            view(side)->setFullImageRegion(region);
    }
}

void CompareController::load(Side side, const QString& url)
{
    m_loads.run(
        m_workQueue, [url] { return DecodeWorkerPool::shared().fittedThumbnail(url, compareMaxPixelSize); },
        [this, side](const std::optional<QImage>& image) {
            // The panel may have gone with its owner while the decode ran.
            if (!m_window)
                return;
            // A failed decode empties the side and is not treated as reduced.
            view(side)->setImage(image.value_or(QImage()), isReduced(image));
            // Both sides on screen: the dwell on the pair begins.
            if (--m_fittedAwaited == 0)
                m_fullImages.startDwell();
        });
}

QString CompareController::labelText(const std::optional<QString>& url) const
{
    if (!url)
        return {};
    // Non-breaking spaces, because rich text would collapse ordinary ones.
    const QString gap = QStringLiteral("&nbsp;&nbsp;");
    // Escaping keeps characters such as < in a file name from being read as markup.
    QString text = FilePath::displayName(FilePath::fileNameOf(*url)).toHtmlEscaped();
    const int rating = ratingProvider ? ratingProvider(*url) : 0;
    // Example: a rating of 3 adds three stars and 9 adds five; a negative rating shows the reject
    // mark, and 0 adds nothing.
    if (rating >= 1)
        text += gap + QString(std::min(rating, 5), QChar(0x2605));
    else if (rating < 0)
        text += gap + Strings::Marks::rating(rating);
    // The chip takes the label's own background and text colours.
    if (const ColourLabel label = labelProvider ? labelProvider(*url) : ColourLabel::none; label != ColourLabel::none)
        text += gap
              + QStringLiteral("<span style=\"background-color: %1; color: %2;\">&nbsp;%3&nbsp;</span>")
                    .arg(LabelMark::color(label).name(), LabelMark::textColor(label).name(),
                         ColourLabels::displayName(label));
    return text;
}

void CompareController::refreshLabels()
{
    if (!m_session || !m_window)
        return;
    m_leftLabel->setText(labelText(m_session->leftURL()));
    m_rightLabel->setText(labelText(m_session->rightURL()));
}

void CompareController::updateFocusBorders()
{
    if (!m_session || !m_window)
        return;
    const int width = focusBorderWidth;
    // Exactly one side is framed at a time.
    m_leftImageView->setBorderWidth(m_session->focusIsRight ? 0 : width);
    m_rightImageView->setBorderWidth(m_session->focusIsRight ? width : 0);
}

void CompareController::sideClicked(Side side)
{
    // Without a session the borders are left as they are, since updateFocusBorders returns early.
    if (m_session)
        m_session->focusIsRight = side == Side::right;
    updateFocusBorders();
}

void CompareController::toggleActualPixels()
{
    // Leaving 100 % lets each side's fit() drop its full image and region.
    m_actualPixels = !m_actualPixels;
    const QList<ZoomableImageView*> sides{m_leftImageView.data(), m_rightImageView.data()};
    if (!m_actualPixels) {
        for (ZoomableImageView* side : sides)
            side->fit();
        return;
    }
    // A side whose sharpest region is known zooms onto it. Otherwise the side
    // under the pointer zooms at it and the other goes to the same spot, else both to the middle.
    QPointF spot(0.5, 0.5);
    for (ZoomableImageView* side : sides) {
        if (!side->underMouse())
            continue;
        // zoomAt does nothing over an empty side, so spot only takes the centre of a side that
        // really zoomed.
        side->zoomAt(side->mapFromGlobal(QCursor::pos()));
        if (side->isZoomed())
            spot = side->center();
    }
    // The side under the pointer is sent again to its own centre, unless a sharpest region is
    // known.
    for (const Side side : {Side::left, Side::right})
        view(side)->zoomOnto(sharpestRegionOf(urlOf(side)).value_or(spot));
    // Taken after both sides have settled, and kept while either side is dragged.
    m_panOffset = m_rightImageView->center() - m_leftImageView->center();
    loadFullImages();
}

bool CompareController::handleKey(QKeyEvent* event)
{
    const KeyMap::Action action = KeyMap::action(*event);
    switch (action.command) {
    case KeyMap::Command::right:
        // Without a session, loadPair returns at once.
        if (m_session)
            m_session->next();
        loadPair();
        return true;
    case KeyMap::Command::left:
        if (m_session)
            m_session->previous();
        loadPair();
        return true;
    case KeyMap::Command::close:
        hide();
        return true;
    case KeyMap::Command::toggleZoom:
        // The key is not used, so it passes on.
        if (!m_session || !m_window)
            return false;
        toggleActualPixels();
        return true;
    case KeyMap::Command::rate:
    case KeyMap::Command::reject:
    case KeyMap::Command::label:
        // With no focused file the key is left for others.
        if (!focusedURL())
            return false;
        // The captions follow the owner's word that the marks changed.
        if (onMarkKey)
            onMarkKey(action);
        return true;
    default:
        return false;
    }
}

std::optional<QString> CompareController::focusedURL() const
{
    return m_session ? m_session->focusedURL() : std::nullopt;
}

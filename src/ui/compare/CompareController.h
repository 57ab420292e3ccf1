#pragma once

#include "compare/ComparePanel.h"
#include "compare/CompareSession.h"

#include "AsyncLoader.h"
#include "KeyMap.h"
#include "ZoomableImageView.h"

#include "preview/FullImageLoader.h"

#include "platform/PriorityWorkQueue.h"
#include "ratings/ColourLabel.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;
class WorkQueue;

// Shows the selected images two at a time, side by side: arrows step through
// the pairs, a click picks the side that the number keys rate, Z looks at
// both at 100 %: each on its own sharpest region where that is known, else on
// the same spot. Main thread only; images are decoded on the
// work queue, and a result for any pair but the current one is dropped. The
// full-size images of a pair looked at for a moment are decoded in the
// background, so that Z finds them ready.
class CompareController : public QObject {
public:
    static constexpr QSize panelSize{1200, 800};
    // What a side shows while it fits the image to its pane.
    static constexpr int compareMaxPixelSize = 1600;
    // The frame around the side that the number keys rate.
    static constexpr int focusBorderWidth = 3;

    // `owner`: the window the panel belongs to.
    CompareController(WorkQueue& workQueue, QWidget* owner, QObject* parent = nullptr);
    ~CompareController() override;

    // A rating, reject or label key pressed: mark focusedURL().
    KeyMap::MarkKeyHandler onMarkKey;
    // What the captions show: -1 rejected, 0 none, 1 to 5 stars; the colour label.
    std::function<int(const QString& url)> ratingProvider;
    std::function<ColourLabel(const QString& url)> labelProvider;
    // The middle of an image's sharpest region, as fractions (0 to 1) of the upright
    // image's width and height; none when unknown.
    std::function<std::optional<QPointF>(const QString& url)> sharpestRegionProvider;
    // The panel was shown or hidden (Escape, its close button, the command).
    std::function<void()> onVisibilityChanged;

    // Starts at the first pair of `urls` with the focus on the right; fewer than two do nothing.
    void show(const QList<QString>& urls);
    // Drops every result still on its way.
    void hide();
    bool isVisible() const;
    // True when the key was used.
    bool handleKey(QKeyEvent* event);
    // The captions again, after a rating or label changed.
    void refreshLabels();

    const std::optional<CompareSession>& session() const { return m_session; }
    // The image the number keys rate; none before the first show.
    std::optional<QString> focusedURL() const;
    ComparePanel* window() const { return m_window; }
    ZoomableImageView* leftImageView() const { return m_leftImageView; }
    ZoomableImageView* rightImageView() const { return m_rightImageView; }
    QLabel* leftLabel() const { return m_leftLabel; }
    QLabel* rightLabel() const { return m_rightLabel; }
    quint64 generation() const { return m_loads.generation(); }
    bool showsActualPixels() const { return m_actualPixels; }
    const FullImageLoader& fullImages() const { return m_fullImages; }

private:
    enum class Side { left, right };

    void ensureWindow();
    QWidget* makeSide(Side side);
    void loadPair();
    // The full-size images of the pair, for 100 %.
    void loadFullImages();
    // The image of a side, fitted to its pane.
    void load(Side side, const QString& url);
    // Gives a full image, or the part of it around the spot, to the sides showing `url`.
    void fullImageDecoded(const QString& url, const QImage& image);
    void fullImageRegionDecoded(const QString& url, const FullImageRegion& region);
    // The caption of a side, as rich text: the name, the stars or "已拒绝", the label on a chip.
    QString labelText(const std::optional<QString>& url) const;
    void updateFocusBorders();
    void sideClicked(Side side);
    void toggleActualPixels();
    ZoomableImageView* view(Side side) const { return side == Side::left ? m_leftImageView : m_rightImageView; }
    std::optional<QString> urlOf(Side side) const;
    // Where the file at `url` is sharpest, when it is known.
    std::optional<QPointF> sharpestRegionOf(const std::optional<QString>& url) const;

    WorkQueue& m_workQueue;
    QPointer<QWidget> m_owner;
    std::optional<CompareSession> m_session;
    QPointer<ComparePanel> m_window;
    // Children of the panel, gone with it when the owner closes.
    QPointer<ZoomableImageView> m_leftImageView;
    QPointer<ZoomableImageView> m_rightImageView;
    QPointer<QLabel> m_leftLabel;
    QPointer<QLabel> m_rightLabel;
    AsyncLoader m_loads{this};
    bool m_actualPixels = false;
    // Where the right side's middle lies from the left side's at 100 %, kept while either is dragged.
    QPointF m_panOffset;
    // The files the two sides show or are loading, so a reload keeps what is already right.
    QString m_leftShown;
    QString m_rightShown;
    // Sides of the pair whose fitted image is still to come; at none the dwell begins.
    int m_fittedAwaited = 0;
    FullImageLoader m_fullImages;
    // Last, so that it drains before anything its tasks touch is destroyed.
    PriorityWorkQueue m_fullQueue;
};

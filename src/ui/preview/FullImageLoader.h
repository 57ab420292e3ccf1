#pragma once

#include "AsyncLoader.h"

#include "imageio/FullImageRegion.h"
#include "platform/BoundedCache.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PriorityWorkQueue;

// The full-size images of the images on show (one in the preview, two side by
// side in compare), for 100 %. Once they have been on screen for a moment
// without the user moving on, they are decoded in the background, one after
// the other, so that zooming in finds them ready. Asked for before that, the
// part 100 % shows is decoded first where the format allows (a region around
// the spot, which stands in while the rest decodes), then the full image. A
// full decode cannot be stopped inside the decoder, so the background never
// runs more than one; an answer for an image the user has
// left is dropped. The last two are kept: they are big. Main thread, except
// the decoders.
class FullImageLoader : public QObject {
    Q_OBJECT

public:
    using Decoder = std::function<std::optional<QImage>(const QString& path)>;
    // `size` pixels around `center` (image coordinates); absent where the format cannot.
    using RegionDecoder = std::function<std::optional<FullImageRegion>(const QString& path, QPointF center, QSize size)>;

    // What a region decode covers for a view of `viewPixels` device pixels at
    // 100 %: the view and a margin around it, so that a small drag finds pixels.
    static QSize regionSize(QSize viewPixels) { return viewPixels + QSize(2 * regionMargin, 2 * regionMargin); }
    static constexpr int regionMargin = 128;

    // How long an image is looked at before its full-size decode begins.
    static constexpr std::chrono::milliseconds dwellTime{400};
    // The preview's image on show and one to step back to; compare's two on show.
    static constexpr qsizetype keptCountLimit = 2;
    static constexpr qint64 keptCostLimit = 768ll * 1024 * 1024;

    // Decodes run on `queue` at `priority`, regions just above it.
    FullImageLoader(Decoder decoder, RegionDecoder regionDecoder, PriorityWorkQueue& queue, int priority,
                    QObject* parent = nullptr);

    // `url` is on show now (empty: nothing is). What was wanted for the image
    // before is dropped, and its dwell ends.
    void setShown(const QString& url);
    // The same for several images on show at once; what is kept of them stays.
    void setShownImages(const QList<QString>& urls);
    // The images on show are on screen: the dwell begins.
    void startDwell();
    // Gives the full image of `url`, one on show, to `onFullImage`: at once
    // when it is kept, else when it has decoded, after `size` pixels of it
    // around `center` to `onRegion`.
    void request(const QString& url, QPointF center, QSize size);
    // The same for the first image on show.
    void request(QPointF center, QSize size) { request(m_shown.value(0), center, size); }
    // Forgets everything kept (the preview closed).
    void clear();

    bool isKept(const QString& url) const { return m_kept->contains(url); }
    qsizetype keptCount() const { return m_kept->count(); }
    // Full decodes started and not yet answered.
    qsizetype pendingCount() const { return m_inFlight.size(); }

    // The full image of the image on show; null when it does not decode.
    std::function<void(const QString& url, const QImage& image)> onFullImage;
    // The part of it asked for, while the full image is still to come.
    std::function<void(const QString& url, const FullImageRegion& region)> onRegion;

private:
    void resetKept();
    void dwelled();
    void startDwellDecodeIfDue();
    // The first image on show that is not kept.
    std::optional<QString> nextToDecode() const;
    void startDecode(const QString& url);
    void startRegionDecode(const QString& url, QPointF center, QSize size);
    void decoded(const QString& url, const std::optional<QImage>& image);
    void regionDecoded(const QString& url, quint64 token, const std::optional<FullImageRegion>& region);

    const Decoder m_decoder;
    const RegionDecoder m_regionDecoder;
    PriorityWorkQueue& m_queue;
    const int m_priority;
    QList<QString> m_shown;
    // Counts the images put on show, so a queued decode of one left behind is skipped.
    std::shared_ptr<std::atomic<quint64>> m_shownToken = std::make_shared<std::atomic<quint64>>(0);
    bool m_dwelled = false;
    // Asked for by request() and not yet given.
    QSet<QString> m_wanted;
    QTimer m_dwell;
    QSet<QString> m_inFlight;
    std::unique_ptr<BoundedCache<QString, QImage>> m_kept;
    AsyncLoader m_loads{this};
};

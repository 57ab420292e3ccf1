#pragma once

#include "AsyncLoader.h"
#include "FullImageLoader.h"

#include "platform/BoundedCache.h"
#include "platform/PriorityWorkQueue.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Screen-size images for the full-size preview: the image on show first, then
// its neighbours, all decoded off the main thread and kept in a small cache so
// that paging is instant. Nothing here ever waits for a decode. A result that
// comes back after the user has moved on is dropped: every decode carries the
// list generation it was made for, and is kept only while its image is still
// on show or next to it. The full-size image of the one on show comes from a
// FullImageLoader: decoded while the user dwells on it, or when asked for.
// Main thread, except the decoders.
class PreviewImageLoader : public QObject {
    Q_OBJECT

public:
    // Path and target size in device pixels in, upright image out; thread-safe.
    using Decoder = std::function<std::optional<QImage>(const QString& path, QSize target)>;
    using FullDecoder = FullImageLoader::Decoder;
    using RegionDecoder = FullImageLoader::RegionDecoder;

    // Images decoded on each side of the one on show.
    static constexpr int neighbourReach = 2;
    // The images on show and around it, and one spare for a step back.
    static constexpr qsizetype cacheCountLimit = 2 * neighbourReach + 2;
    static constexpr qint64 cacheCostLimit = 160ll * 1024 * 1024;

    PreviewImageLoader(Decoder decoder, FullDecoder fullDecoder, RegionDecoder regionDecoder, QObject* parent = nullptr);
    // Running decodes are waited for; their results are never delivered.
    ~PreviewImageLoader() override;

    // The size images are decoded for; a new size forgets the cached images.
    void setTarget(QSize devicePixels);
    QSize target() const { return m_target; }

    // A new list to page through: results for the old one are dropped.
    void setItems(const QList<QString>& urls);
    const QList<QString>& items() const { return m_urls; }

    // Puts `index` on show. Gives its screen image at once when it is cached (a
    // null image when it did not decode); otherwise `onScreenImage` brings it
    // later. Starts decoding the neighbours either way.
    std::optional<QImage> show(qsizetype index);
    qsizetype currentIndex() const { return m_index; }

    // The image on show at full size for `onFullImage`: at once when the dwell
    // has decoded it, else once it has decoded, after `size` pixels of it
    // around `center` (image coordinates) for `onRegion`.
    void requestFullSize(QPointF center, QSize size) { m_full.request(center, size); }
    const FullImageLoader& fullImages() const { return m_full; }

    // Forgets the list and everything cached (the preview closed).
    void clear();

    bool isCached(const QString& url) const { return m_cache->contains(url); }
    qsizetype cachedCount() const { return m_cache->count(); }
    qint64 cachedBytes() const { return m_cache->totalCost(); }
    // Decodes started and not yet answered.
    qsizetype pendingCount() const { return m_inFlight.size(); }

    // Blocks until every decode started so far has run (tests, benchmarks);
    // their answers still arrive through the event loop.
    void waitForDecodes() { m_queue.waitForDone(); }

    // The image on show, decoded: null when the file does not decode.
    std::function<void(const QString& url, const QImage& image)> onScreenImage;
    std::function<void(const QString& url, const QImage& image)> onFullImage;
    std::function<void(const QString& url, const FullImageRegion& region)> onRegion;

private:
    void decodeAround(bool shownReady);
    void startDecode(qsizetype index, int priority);
    void screenImageDecoded(qsizetype index, const QString& url, const std::optional<QImage>& image);
    bool isNearShown(qsizetype index) const;
    void resetCache();

    const Decoder m_decoder;
    QSize m_target;
    QList<QString> m_urls;
    qsizetype m_index = -1;
    // The list and size the screen images are decoded for.
    AsyncLoader m_screenLoads{this};
    // The image on show, read by decodes to skip what the user has paged away from.
    std::shared_ptr<std::atomic<qsizetype>> m_shownIndex = std::make_shared<std::atomic<qsizetype>>(0);
    QSet<QString> m_inFlight;
    std::unique_ptr<BoundedCache<QString, QImage>> m_cache;
    FullImageLoader m_full;
    // Last, so that it drains before anything its tasks touch is destroyed.
    PriorityWorkQueue m_queue;
};

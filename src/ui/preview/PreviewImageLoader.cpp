#include "PreviewImageLoader.h"

#include <cstdlib>

namespace {

// The image on show and the full-size view jump every queued neighbour.
constexpr int shownPriority = 2;
constexpr int neighbourPriority = 1;
// Enough to decode the image on show and both near neighbours at once; more
// would only take cores from the grid's thumbnails.
constexpr int decodeThreads = 3;

qint64 bytesOf(const QImage& image) { return std::max<qint64>(image.sizeInBytes(), 1); }

} // namespace

PreviewImageLoader::PreviewImageLoader(Decoder decoder, FullDecoder fullDecoder, RegionDecoder regionDecoder,
                                       QObject* parent)
    : QObject(parent)
    , m_decoder(std::move(decoder))
    , m_full(std::move(fullDecoder), std::move(regionDecoder), m_queue, shownPriority)
    , m_queue(QStringLiteral("lumetta.preview"), QThread::InheritPriority, decodeThreads)
{
    resetCache();
    m_full.onFullImage = [this](const QString& url, const QImage& image) {
        if (onFullImage)
            onFullImage(url, image);
    };
    m_full.onRegion = [this](const QString& url, const FullImageRegion& region) {
        if (onRegion)
            onRegion(url, region);
    };
}

PreviewImageLoader::~PreviewImageLoader() { m_queue.discardPending(); }

void PreviewImageLoader::resetCache()
{
    m_cache = std::make_unique<BoundedCache<QString, QImage>>(cacheCountLimit, cacheCostLimit);
}

void PreviewImageLoader::setTarget(QSize devicePixels)
{
    if (devicePixels == m_target)
        return;
    m_target = devicePixels;
    // Decodes under way are for the old size: their results are dropped.
    m_screenLoads.invalidate();
    m_inFlight.clear();
    resetCache();
}

void PreviewImageLoader::setItems(const QList<QString>& urls)
{
    m_urls = urls;
    m_index = -1;
    m_screenLoads.invalidate();
    m_full.setShown({});
    m_inFlight.clear();
    // Images of the old list that are in the new one stay useful.
}

void PreviewImageLoader::clear()
{
    setItems({});
    m_queue.discardPending();
    resetCache();
    m_full.clear();
}

std::optional<QImage> PreviewImageLoader::show(qsizetype index)
{
    if (index < 0 || index >= m_urls.size())
        return std::nullopt;
    m_index = index;
    *m_shownIndex = index;
    m_full.setShown(m_urls[index]);
    std::optional<QImage> cached = m_cache->object(m_urls[index]);
    if (cached)
        m_full.startDwell();
    decodeAround(cached.has_value());
    return cached;
}

bool PreviewImageLoader::isNearShown(qsizetype index) const
{
    return m_index >= 0 && std::abs(index - m_index) <= neighbourReach;
}

void PreviewImageLoader::decodeAround(bool shownReady)
{
    if (m_target.isEmpty())
        return;
    // The neighbours wait until the image on show is there, so they take no
    // core from it; its arrival starts them.
    if (!shownReady) {
        startDecode(m_index, shownPriority);
        return;
    }
    // Within a priority the newest task runs first: queue the far ones first.
    for (int distance = neighbourReach; distance >= 1; --distance) {
        startDecode(m_index - distance, neighbourPriority);
        startDecode(m_index + distance, neighbourPriority);
    }
}

void PreviewImageLoader::startDecode(qsizetype index, int priority)
{
    if (index < 0 || index >= m_urls.size())
        return;
    const QString url = m_urls[index];
    if (m_inFlight.contains(url) || m_cache->contains(url))
        return;
    m_inFlight.insert(url);
    m_screenLoads.run(
        m_queue,
        [index, url, target = m_target, decoder = m_decoder, shown = m_shownIndex]() -> std::optional<QImage> {
            // Paged past before the decode began: leave the core to what is on show now.
            if (std::abs(index - shown->load()) > neighbourReach)
                return std::nullopt;
            return decoder(url, target).value_or(QImage());
        },
        [this, index, url](const std::optional<QImage>& image) { screenImageDecoded(index, url, image); }, priority);
}

void PreviewImageLoader::screenImageDecoded(qsizetype index, const QString& url, const std::optional<QImage>& image)
{
    m_inFlight.remove(url);
    // Skipped, or far behind by now: keeping it would only push out what is near.
    if (!image || !isNearShown(index))
        return;
    m_cache->insert(url, *image, bytesOf(*image));
    if (index != m_index)
        return;
    m_full.startDwell();
    if (onScreenImage)
        onScreenImage(url, *image);
    decodeAround(true);
}

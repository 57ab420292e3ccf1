#include "PreviewImageLoader.h"

#include "platform/MainThread.h"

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

PreviewImageLoader::PreviewImageLoader(Decoder decoder, FullDecoder fullDecoder, QObject* parent)
    : QObject(parent)
    , m_decoder(std::move(decoder))
    , m_fullDecoder(std::move(fullDecoder))
    , m_queue(QStringLiteral("lumetta.preview"), QThread::InheritPriority, decodeThreads)
{
    resetCache();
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
    m_position->generation = ++m_generation;
    m_inFlight.clear();
    resetCache();
}

void PreviewImageLoader::setItems(const QList<QString>& urls)
{
    m_urls = urls;
    m_index = -1;
    m_position->generation = ++m_generation;
    m_inFlight.clear();
    // Images of the old list that are in the new one stay useful.
}

void PreviewImageLoader::clear()
{
    setItems({});
    m_fullGeneration++;
    m_queue.discardPending();
    resetCache();
}

std::optional<QImage> PreviewImageLoader::show(qsizetype index)
{
    if (index < 0 || index >= m_urls.size())
        return std::nullopt;
    m_index = index;
    m_position->index = index;
    m_fullGeneration++;
    std::optional<QImage> cached = m_cache->object(m_urls[index]);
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
    const quint64 generation = m_generation;
    QPointer<PreviewImageLoader> self(this);
    m_queue.async(
        [self, generation, index, url, target = m_target, decoder = m_decoder, position = m_position] {
            // Paged past before the decode began: leave the core to what is on show now.
            const bool wanted = position->generation == generation
                && std::abs(index - position->index.load()) <= neighbourReach;
            const QImage image = wanted ? decoder(url, target).value_or(QImage()) : QImage();
            MainThread::post([self, generation, index, url, image, wanted] {
                if (!self)
                    return;
                if (wanted)
                    self->screenImageDecoded(generation, index, url, image);
                else if (generation == self->m_generation)
                    self->m_inFlight.remove(url);
            });
        },
        priority);
}

void PreviewImageLoader::screenImageDecoded(quint64 generation, qsizetype index, const QString& url,
                                            const QImage& image)
{
    if (generation != m_generation)
        return;
    m_inFlight.remove(url);
    // Far behind by now: keeping it would only push out what is near.
    if (!isNearShown(index))
        return;
    m_cache->insert(url, image, bytesOf(image));
    if (index != m_index)
        return;
    if (onScreenImage)
        onScreenImage(url, image);
    decodeAround(true);
}

void PreviewImageLoader::requestFullSize()
{
    if (m_index < 0 || m_index >= m_urls.size())
        return;
    const QString url = m_urls[m_index];
    const quint64 generation = ++m_fullGeneration;
    QPointer<PreviewImageLoader> self(this);
    m_queue.async(
        [self, generation, url, decoder = m_fullDecoder, position = m_position, listGeneration = m_generation,
         index = m_index] {
            // A full decode costs a lot: skip it when the user has paged on.
            if (position->generation != listGeneration || position->index != index)
                return;
            const QImage image = decoder(url).value_or(QImage());
            MainThread::post([self, generation, url, image] {
                if (self && generation == self->m_fullGeneration && self->onFullImage)
                    self->onFullImage(url, image);
            });
        },
        shownPriority);
}

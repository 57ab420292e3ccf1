#include "FullImageLoader.h"

#include "platform/PriorityWorkQueue.h"

FullImageLoader::FullImageLoader(Decoder decoder, RegionDecoder regionDecoder, PriorityWorkQueue& queue, int priority,
                                 QObject* parent)
    : QObject(parent)
    , m_decoder(std::move(decoder))
    , m_regionDecoder(std::move(regionDecoder))
    , m_queue(queue)
    , m_priority(priority)
{
    resetKept();
    m_dwell.setSingleShot(true);
    m_dwell.setInterval(dwellTime);
    connect(&m_dwell, &QTimer::timeout, this, &FullImageLoader::dwelled);
}

void FullImageLoader::resetKept()
{
    m_kept = std::make_unique<BoundedCache<QString, QImage>>(keptCountLimit, keptCostLimit);
}

void FullImageLoader::setShown(const QString& url)
{
    m_shown = url;
    ++*m_shownToken;
    m_dwelled = false;
    m_wanted = false;
    m_dwell.stop();
}

void FullImageLoader::startDwell()
{
    if (!m_shown.isEmpty() && !m_wanted && !m_kept->contains(m_shown))
        m_dwell.start();
}

void FullImageLoader::dwelled()
{
    m_dwelled = true;
    startDwellDecodeIfDue();
}

void FullImageLoader::startDwellDecodeIfDue()
{
    // One at a time: a decode of an image left behind runs on in its decoder,
    // and a second would only slow both.
    if (m_dwelled && m_inFlight.isEmpty() && !m_shown.isEmpty() && !m_kept->contains(m_shown))
        startDecode(m_shown);
}

void FullImageLoader::request(QPointF center, QSize size)
{
    if (m_shown.isEmpty())
        return;
    if (const std::optional<QImage> kept = m_kept->object(m_shown)) {
        if (onFullImage)
            onFullImage(m_shown, *kept);
        return;
    }
    m_wanted = true;
    m_dwell.stop();
    startRegionDecode(m_shown, center, size);
}

void FullImageLoader::startRegionDecode(const QString& url, QPointF center, QSize size)
{
    m_loads.run(
        m_queue, [url, center, size, decoder = m_regionDecoder] { return decoder(url, center, size); },
        [this, url, token = m_shownToken->load()](const std::optional<FullImageRegion>& region) {
            regionDecoded(url, token, region);
        },
        m_priority + 1);
}

void FullImageLoader::regionDecoded(const QString& url, quint64 token, const std::optional<FullImageRegion>& region)
{
    // Paged on meanwhile: neither the region nor the rest is wanted any more.
    if (token != m_shownToken->load() || m_kept->contains(url))
        return;
    if (region && onRegion)
        onRegion(url, *region);
    // The rest only now, so that it does not take the cores from the region.
    // Asked for, it does not wait for a decode left behind.
    if (!m_inFlight.contains(url))
        startDecode(url);
}

void FullImageLoader::clear()
{
    setShown({});
    // Answers on their way are for what was shown before.
    m_loads.invalidate();
    m_inFlight.clear();
    resetKept();
}

void FullImageLoader::startDecode(const QString& url)
{
    m_inFlight.insert(url);
    m_loads.run(
        m_queue,
        [url, decoder = m_decoder, shown = m_shownToken, token = m_shownToken->load()]() -> std::optional<QImage> {
            // Paged on before it began: it costs a lot, skip it.
            if (shown->load() != token)
                return std::nullopt;
            return decoder(url).value_or(QImage());
        },
        [this, url](const std::optional<QImage>& image) { decoded(url, image); }, m_priority);
}

void FullImageLoader::decoded(const QString& url, const std::optional<QImage>& image)
{
    m_inFlight.remove(url);
    // A file that does not decode is kept as a null image: it is not tried again.
    if (image && url == m_shown) {
        m_kept->insert(url, *image, std::max<qint64>(image->sizeInBytes(), 1));
        if (m_wanted) {
            m_wanted = false;
            if (onFullImage)
                onFullImage(url, *image);
        }
    }
    startDwellDecodeIfDue();
}

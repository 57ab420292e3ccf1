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
    setShownImages(url.isEmpty() ? QList<QString>() : QList<QString>{url});
}

void FullImageLoader::setShownImages(const QList<QString>& urls)
{
    m_shown = urls;
    ++*m_shownToken;
    m_dwelled = false;
    m_wanted.clear();
    m_dwell.stop();
    // Those kept are the last to make room for the next decode.
    for (const QString& url : urls)
        m_kept->object(url);
}

std::optional<QString> FullImageLoader::nextToDecode() const
{
    for (const QString& url : m_shown) {
        if (!m_kept->contains(url))
            return url;
    }
    return std::nullopt;
}

void FullImageLoader::startDwell()
{
    if (m_wanted.isEmpty() && nextToDecode())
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
    if (!m_dwelled || !m_inFlight.isEmpty())
        return;
    if (const std::optional<QString> url = nextToDecode())
        startDecode(*url);
}

void FullImageLoader::request(const QString& url, QPointF center, QSize size)
{
    if (!m_shown.contains(url))
        return;
    if (const std::optional<QImage> kept = m_kept->object(url)) {
        if (onFullImage)
            onFullImage(url, *kept);
        return;
    }
    m_wanted.insert(url);
    m_dwell.stop();
    startRegionDecode(url, center, size);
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
    // Skipped as left behind, yet on show again and asked for since: it is decoded after all.
    if (!image && m_wanted.contains(url)) {
        startDecode(url);
        return;
    }
    // A file that does not decode is kept as a null image: it is not tried again.
    if (image && m_shown.contains(url)) {
        m_kept->insert(url, *image, std::max<qint64>(image->sizeInBytes(), 1));
        if (m_wanted.remove(url) && onFullImage)
            onFullImage(url, *image);
    }
    startDwellDecodeIfDue();
}

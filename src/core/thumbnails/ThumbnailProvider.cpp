#include "ThumbnailProvider.h"

#include "analysis/MeasuresNote.h"
#include "decoding/DecodeWorkerPool.h"
#include "platform/DisplayScale.h"
#include "platform/MainThread.h"

namespace {

qint64 costOf(const QImage& image) { return std::max<qint64>(qint64(image.width()) * image.height() * 4, 1); }

// Above visible thumbnails: a cell's quick picture is worth its wait only
// when it comes before the thumbnails of the whole screen.
constexpr int quickPriority = static_cast<int>(ThumbnailProvider::Priority::visible) + 1;

} // namespace

ThumbnailProvider& ThumbnailProvider::shared()
{
    // Made first, so it outlives the provider.
    static DecodeWorkerPool& decoders = DecodeWorkerPool::shared();
    // The decoders try the plain decode themselves when the fast path finds nothing.
    static ThumbnailProvider provider(
        ThumbnailDiskCache(ThumbnailDiskCache::defaultDirectory(), ThumbnailDiskCache::defaultMaxBytes,
                           ThumbnailDiskCache::defaultMaxCount, ThumbnailDiskCache::defaultMaxAge),
        [](const QString& path, int bucket, double scale) { return decoders.measuredThumbnail(path, bucket, scale); },
        [](const QString&, int, double) { return std::optional<QImage>(); },
        [](const QString& path, int bucket, double scale) { return decoders.quickPicture(path, int(bucket * scale)); });
    // Gone before the provider: its drain at exit must not wait on a hung decode.
    static const struct StopDecoders {
        ~StopDecoders() { decoders.shutdown(); }
    } stopDecoders;
    return provider;
}

ThumbnailProvider::ThumbnailProvider(ThumbnailDiskCache diskCache, Source generator, Source fallback, Source quick)
    : m_generator(std::move(generator))
    , m_fallback(std::move(fallback))
    , m_quick(std::move(quick))
    , m_diskCache(std::move(diskCache))
    , m_diskQueue(QStringLiteral("lumetta.thumbdisk"), QThread::LowPriority)
{
    scheduleCleanup();
}

ThumbnailProvider::~ThumbnailProvider()
{
    m_diskQueue.discardPending();
    m_diskQueue.waitForDone();
}

void ThumbnailProvider::requestThumbnail(const QString& url, int bucket, qint64 stamp, Completion completion,
                                         Priority priority)
{
    const double scale = DisplayScale::current();
    const ThumbnailKey key{url, bucket, DisplayScale::band(scale), stamp};

    if (const std::optional<QImage> image = m_cache.object(key)) {
        MainThread::post([completion = std::move(completion), image = *image] { completion(image); });
        return;
    }
    if (m_failures.contains(key.failureKey())) {
        MainThread::post([completion = std::move(completion)] { completion(QImage()); });
        return;
    }
    if (!m_coordinator.enroll(key, std::move(completion))) {
        if (priority == Priority::visible)
            promote(key, scale);
        return;
    }
    const auto claim = std::make_shared<std::atomic_flag>();
    // A cell on screen gets a first look ahead of every thumbnail: the disk,
    // else the picture its file carries.
    const bool looksFirst = m_quick && priority == Priority::visible;
    {
        QMutexLocker locker(&m_inFlightLock);
        m_inFlight.insert(key, {claim, priority, looksFirst});
    }
    if (looksFirst)
        scheduleFirstLook(key, scale, claim);
    else
        schedule(key, scale, claim, priority);
}

void ThumbnailProvider::requestMeasures(const QString& url, int bucket, qint64 stamp, MeasuresCompletion completion)
{
    // The thumbnail's own request, so that one on its way for a cell is shared.
    requestThumbnail(
        url, bucket, stamp,
        [this, url, bucket, stamp, completion = std::move(completion)](const QImage& image) {
            if (image.isNull()) {
                completion(std::nullopt);
                return;
            }
            if (std::optional<ImageMeasures> measures = MeasuresNote::read(image)) {
                completion(measures);
                return;
            }
            // Cached before thumbnails carried measures: made again, and cached with them.
            const double scale = DisplayScale::current();
            const ThumbnailKey key{url, bucket, DisplayScale::band(scale), stamp};
            m_diskQueue.async(
                [this, key, scale, completion] {
                    const QImage made = generate(key, scale);
                    if (!made.isNull()) {
                        m_cache.insert(key, made, costOf(made));
                        if (m_diskCache.store(made, key))
                            maybeCleanupAfterStore();
                    }
                    MainThread::post([completion, measures = MeasuresNote::read(made)] { completion(measures); });
                },
                static_cast<int>(Priority::prefetch));
        },
        Priority::prefetch);
}

void ThumbnailProvider::requestQuickPicture(const QString& url, int bucket, qint64 stamp, Completion completion)
{
    const ThumbnailKey key{url, bucket, DisplayScale::band(DisplayScale::current()), stamp};
    {
        QMutexLocker locker(&m_inFlightLock);
        if (const auto found = m_inFlight.constFind(key); found != m_inFlight.constEnd() && found->looksFirst) {
            m_quickWaiters[key].append(std::move(completion));
            return;
        }
    }
    // The first look is over, or there was none: what it left, unless the thumbnail came.
    const QImage picture = m_cache.contains(key) ? QImage() : m_quickPictures.object(key).value_or(QImage());
    MainThread::post([completion = std::move(completion), picture] { completion(picture); });
}

void ThumbnailProvider::firstLook(const ThumbnailKey& key, double scale, const std::shared_ptr<std::atomic_flag>& claim)
{
    QImage picture;
    // Unclaimed, the thumbnail's work is under way: the picture only shows meanwhile.
    const bool claimed = !claim->test_and_set();
    const QImage stored = claimed ? m_diskCache.image(key) : QImage();
    if (!stored.isNull()) {
        deliver(key, stored);
    } else if (claimed || !m_cache.contains(key)) {
        picture = m_quick(key.url, key.bucket, scale).value_or(QImage());
        // An embedded picture that covers the cell is its thumbnail; its
        // measures are taken when they are asked for.
        const int side = int(key.bucket * scale);
        if (claimed && !picture.isNull() && std::min(picture.width(), picture.height()) >= side) {
            deliver(key, picture);
            if (m_diskCache.store(picture, key))
                maybeCleanupAfterStore();
            picture = QImage();
        } else {
            if (!picture.isNull())
                m_quickPictures.insert(key, picture, costOf(picture));
            if (claimed)
                reschedule(key, scale);
        }
    }
    QList<Completion> waiters;
    {
        QMutexLocker locker(&m_inFlightLock);
        if (const auto found = m_inFlight.find(key); found != m_inFlight.end())
            found->looksFirst = false;
        waiters = m_quickWaiters.take(key);
    }
    if (!waiters.isEmpty()) {
        MainThread::post([waiters, picture] {
            for (const Completion& waiter : waiters)
                waiter(picture);
        });
    }
}

void ThumbnailProvider::reschedule(const ThumbnailKey& key, double scale)
{
    // The claim the first look took is spent; the thumbnail's work goes on under
    // a new one, past the disk the first look has read.
    const auto claim = std::make_shared<std::atomic_flag>();
    Priority priority;
    {
        QMutexLocker locker(&m_inFlightLock);
        const auto found = m_inFlight.find(key);
        if (found == m_inFlight.end())
            return;
        found->claim = claim;
        found->diskRead = true;
        priority = found->priority;
    }
    schedule(key, scale, claim, priority);
}

QImage ThumbnailProvider::cachedThumbnail(const QString& url, int bucket, qint64 stamp)
{
    const ThumbnailKey key{url, bucket, DisplayScale::band(DisplayScale::current()), stamp};
    return m_cache.object(key).value_or(QImage());
}

QImage ThumbnailProvider::cachedQuickPicture(const QString& url, int bucket, qint64 stamp)
{
    const ThumbnailKey key{url, bucket, DisplayScale::band(DisplayScale::current()), stamp};
    return m_quickPictures.object(key).value_or(QImage());
}

void ThumbnailProvider::cleanDiskCache(CleanupCompletion completion)
{
    m_diskQueue.async(
        [this, completion = std::move(completion)] {
            const ThumbnailDiskCache::CleanupResult result = m_diskCache.cleanup(ThumbnailDiskCache::systemNow());
            const ThumbnailDiskCache::Stats stats = m_diskCache.stats();
            MainThread::post([completion, result, stats] { completion(result, stats); });
        },
        static_cast<int>(Priority::visible));
}

void ThumbnailProvider::waitForIdle() { m_diskQueue.waitForDone(); }

void ThumbnailProvider::schedule(const ThumbnailKey& key, double scale,
                                 const std::shared_ptr<std::atomic_flag>& claim, Priority priority)
{
    m_diskQueue.async(
        [this, key, scale, claim] {
            if (!claim->test_and_set())
                load(key, scale);
        },
        static_cast<int>(priority));
}

void ThumbnailProvider::promote(const ThumbnailKey& key, double scale)
{
    std::shared_ptr<std::atomic_flag> claim;
    {
        QMutexLocker locker(&m_inFlightLock);
        const auto found = m_inFlight.find(key);
        if (found == m_inFlight.end() || found->priority == Priority::visible)
            return;
        found->priority = Priority::visible;
        found->looksFirst = bool(m_quick);
        claim = found->claim;
    }
    // Come on screen: a first look too, whether or not the work has begun.
    if (m_quick)
        scheduleFirstLook(key, scale, claim);
    else
        schedule(key, scale, claim, Priority::visible);
}

void ThumbnailProvider::scheduleFirstLook(const ThumbnailKey& key, double scale,
                                          const std::shared_ptr<std::atomic_flag>& claim)
{
    m_diskQueue.async([this, key, scale, claim] { firstLook(key, scale, claim); }, quickPriority);
}

void ThumbnailProvider::load(const ThumbnailKey& key, double scale)
{
    bool diskRead = false;
    {
        QMutexLocker locker(&m_inFlightLock);
        const auto found = m_inFlight.constFind(key);
        diskRead = found != m_inFlight.constEnd() && found->diskRead;
    }
    const QImage stored = diskRead ? QImage() : m_diskCache.image(key);
    if (!stored.isNull()) {
        deliver(key, stored);
        return;
    }
    const QImage image = generate(key, scale);
    deliver(key, image);
    // After the waiters are on their way: they never wait for the disk.
    if (!image.isNull() && m_diskCache.store(image, key))
        maybeCleanupAfterStore();
}

QImage ThumbnailProvider::generate(const ThumbnailKey& key, double scale) const
{
    std::optional<QImage> image = m_generator(key.url, key.bucket, scale);
    if (!image || image->isNull())
        image = m_fallback(key.url, key.bucket, scale);
    return image.value_or(QImage());
}

void ThumbnailProvider::deliver(const ThumbnailKey& key, const QImage& image)
{
    // Into memory before the waiters are taken, so a request arriving in
    // between finds the result instead of starting the work again.
    if (image.isNull())
        m_failures.insert(key.failureKey(), true);
    else
        m_cache.insert(key, image, costOf(image));
    {
        QMutexLocker locker(&m_inFlightLock);
        m_inFlight.remove(key);
    }
    MainThread::post([waiters = m_coordinator.takeWaiters(key), image] {
        for (const Completion& waiter : waiters)
            waiter(image);
    });
}

void ThumbnailProvider::maybeCleanupAfterStore()
{
    {
        QMutexLocker locker(&m_cleanupLock);
        if (++m_storesSinceCleanup < storesPerCleanup)
            return;
        m_storesSinceCleanup = 0;
    }
    scheduleCleanup();
}

void ThumbnailProvider::scheduleCleanup()
{
    // Maintenance ranks with visible work so a long scroll cannot starve it.
    m_diskQueue.async([this] { m_diskCache.cleanup(ThumbnailDiskCache::systemNow()); },
                      static_cast<int>(Priority::visible));
}

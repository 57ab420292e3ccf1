#pragma once

#include "ThumbnailDiskCache.h"
#include "analysis/ImageMeasures.h"
#include "ThumbnailKey.h"
#include "ThumbnailRequestCoordinator.h"
#include "platform/BoundedCache.h"
#include "platform/PriorityWorkQueue.h"

#include <QHash>
#include <QImage>
#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The one way the grid obtains thumbnails: from memory, else from the disk
// cache, else from the generator with a plain decode as fallback; meanwhile a
// quick picture, the small image a file carries, when a source for it is given.
// One piece of
// work per key however many callers ask; unreadable file versions are
// remembered so scrolling past them costs nothing. Every completion runs
// later on the main thread, exactly once; callers that shared one piece of
// work are answered together, in the order they asked.
class ThumbnailProvider {
public:
    using Completion = ThumbnailRequestCoordinator<ThumbnailKey>::Completion;
    using CleanupCompletion = std::function<void(ThumbnailDiskCache::CleanupResult, ThumbnailDiskCache::Stats)>;
    using MeasuresCompletion = std::function<void(std::optional<ImageMeasures>)>;
    // Makes a thumbnail of the file at `path` for a square of `bucket` points at
    // display `scale`; absent when it cannot. Called on disk-queue threads.
    using Source = std::function<std::optional<QImage>(const QString& path, int bucket, double scale)>;

    // Visible cells are served before prefetches; within each, newest first.
    enum class Priority { prefetch = 0, visible = 1 };

    static constexpr qsizetype memoryCountLimit = 4'000;
    static constexpr qint64 memoryCostLimit = 256 * 1024 * 1024;
    static constexpr qsizetype failureCountLimit = 2'000;
    static constexpr int storesPerCleanup = 500;
    // Quick pictures are wanted for a screen or two of cells, then replaced.
    static constexpr qsizetype quickCountLimit = 500;
    static constexpr qint64 quickCostLimit = 32 * 1024 * 1024;

    // The process-wide provider over the default cache folder, generating in
    // the shared decoder processes; made on first use.
    static ThumbnailProvider& shared();

    // Starts with one cleanup of the disk cache. Without a `quick` source no
    // quick pictures are made.
    ThumbnailProvider(ThumbnailDiskCache diskCache, Source generator, Source fallback, Source quick = {});
    // Work not yet started is dropped, its callers never answered; running
    // work (a store among it) is waited for, so no task outlives the provider.
    ~ThumbnailProvider();

    ThumbnailProvider(const ThumbnailProvider&) = delete;
    ThumbnailProvider& operator=(const ThumbnailProvider&) = delete;

    // Main thread. Returns at once; `completion` receives the thumbnail or a null image.
    void requestThumbnail(const QString& url, int bucket, qint64 stamp, Completion completion,
                          Priority priority = Priority::visible);

    // Main thread. Returns at once; `completion` receives the measures the
    // thumbnail of that key was made with (MeasuresNote), none when the file
    // cannot be read. A thumbnail cached without them is made again. Ranks
    // with prefetches, and shares the work of a request for the thumbnail.
    void requestMeasures(const QString& url, int bucket, qint64 stamp, MeasuresCompletion completion);

    // Main thread, after the cell's visible request for the thumbnail.
    // Returns at once; `completion` receives the quick picture to show until
    // the thumbnail arrives, or a null image when there is none or the
    // thumbnail came first: from memory, from the disk, or as the file's own
    // picture where that covers the cell. Looked at before every thumbnail;
    // kept in a small memory cache of its own.
    void requestQuickPicture(const QString& url, int bucket, qint64 stamp, Completion completion);

    // Main thread. The thumbnail if it is in memory now; no disk access, no generation.
    QImage cachedThumbnail(const QString& url, int bucket, qint64 stamp);
    // Main thread. The quick picture if it is in memory now.
    QImage cachedQuickPicture(const QString& url, int bucket, qint64 stamp);

    // Trims the disk cache now; `completion` runs on the main thread with what
    // was deleted and what remains.
    void cleanDiskCache(CleanupCompletion completion);

    // Blocks until all queued disk work has run (tests, benchmarks and shutdown).
    void waitForIdle();

private:
    // A request under way. A visible request joining a queued prefetch queues
    // the work again at visible priority; whichever copy runs first claims it.
    struct InFlight {
        std::shared_ptr<std::atomic_flag> claim;
        Priority priority;
        bool looksFirst = false; // its first look has not answered yet
        bool diskRead = false;   // the first look found nothing stored
    };

    void schedule(const ThumbnailKey& key, double scale, const std::shared_ptr<std::atomic_flag>& claim,
                  Priority priority);
    void promote(const ThumbnailKey& key, double scale);
    // Ahead of the queue: the stored thumbnail, else the picture the file
    // carries, as the thumbnail where it covers the cell, else as the quick
    // picture while the thumbnail's work goes on (also when that work had
    // begun before, and `claim` is taken); answers the quick waiters.
    void firstLook(const ThumbnailKey& key, double scale, const std::shared_ptr<std::atomic_flag>& claim);
    void scheduleFirstLook(const ThumbnailKey& key, double scale, const std::shared_ptr<std::atomic_flag>& claim);
    void reschedule(const ThumbnailKey& key, double scale);
    void load(const ThumbnailKey& key, double scale);
    QImage generate(const ThumbnailKey& key, double scale) const;
    void deliver(const ThumbnailKey& key, const QImage& image);
    void maybeCleanupAfterStore();
    void scheduleCleanup();

    const Source m_generator;
    const Source m_fallback;
    const Source m_quick;
    BoundedCache<ThumbnailKey, QImage> m_quickPictures{quickCountLimit, quickCostLimit};
    BoundedCache<ThumbnailKey, QImage> m_cache{memoryCountLimit, memoryCostLimit};
    BoundedCache<ThumbnailKey, bool> m_failures{failureCountLimit, failureCountLimit};
    ThumbnailRequestCoordinator<ThumbnailKey> m_coordinator;
    QMutex m_inFlightLock;
    QHash<ThumbnailKey, InFlight> m_inFlight;
    QHash<ThumbnailKey, QList<Completion>> m_quickWaiters; // under m_inFlightLock
    const ThumbnailDiskCache m_diskCache;
    QMutex m_cleanupLock;
    int m_storesSinceCleanup = 0;
    // Last, so that it drains before anything its tasks use is destroyed.
    PriorityWorkQueue m_diskQueue;
};

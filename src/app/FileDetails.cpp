/*
 * Keeps per-file readings (capture date and embedded marks) by url, each tagged with the
 * modification date it was read from, so a reading counts only while that date is unchanged.
 * read() splits items into batches, maps them across a thread pool, pushes each batch's marks to
 * the RatingStore and returns the readings. The main thread then stores them with insert(), prunes
 * them with keepOnly() and applies the dates with withCaptureDates().
 */
#include "FileDetails.h"

#include "decoding/DecodeWorkerPool.h"
#include "ratings/RatingStore.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

QList<ImageItem> FileDetails::unread(const QList<ImageItem>& items) const
{
    QList<ImageItem> unread;
    for (const ImageItem& item : items)
        if (!reading(item))
            unread.append(item);
    return unread;
}

FileDetails::Readings FileDetails::read(const QList<ImageItem>& items, RatingStore& marks, QThreadPool* pool,
                                        const std::function<bool()>& stop)
{
    QList<QList<ImageItem>> batches;
    for (const ImageItem& item : items) {
        // A new batch starts whenever the last one is full; if captureDatesPerCall were 4, ten
        // items would make batches of 4, 4 and 2.
        if (batches.isEmpty() || batches.last().size() == DecodeWorkerPool::captureDatesPerCall)
            batches.append(QList<ImageItem>());
        batches.last().append(item);
    }
    Readings readings;
    QMutex lock;
    // One batch per thread, each in a decoder of its own.
    const auto readBatch = [&](const QList<ImageItem>& batch) {
        // Checked once per batch: batches already running finish, and those not yet started add
        // nothing.
        if (stop())
            return;
        QStringList paths;
        for (const ImageItem& item : batch)
            paths.append(item.url);
        const QList<CaptureDate::Reading> found = DecodeWorkerPool::shared().captureDates(paths);
        QHash<QString, XMPSidecar::Values> inside;
        // found[k] is taken to match paths[k], index for index.
        for (qsizetype k = 0; k < batch.size(); ++k)
            inside.insert(paths[k], found[k].marks);
        marks.setEmbeddedMarks(inside);
        // Only the shared result hash is locked; decoding and setEmbeddedMarks run outside the
        // lock.
        QMutexLocker locker(&lock);
        for (qsizetype k = 0; k < batch.size(); ++k)
            readings.insert(paths[k], Entry{batch[k].modificationDate, found[k]});
    };
    if (pool)
        QtConcurrent::blockingMap(pool, batches, readBatch);
    else
        QtConcurrent::blockingMap(batches, readBatch);
    return readings;
}

QThreadPool& FileDetails::sparingPool()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool; // never destroyed: a read may outlive the app's objects
        // Half the ideal thread count, but at least one: 8 gives 4 threads, 1 gives 1.
        threads->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        return threads;
    }();
    return *pool;
}

void FileDetails::insert(const Readings& readings)
{
    for (auto entry = readings.constBegin(); entry != readings.constEnd(); ++entry)
        m_entries.insert(entry.key(), entry.value());
}

void FileDetails::keepOnly(const QList<ImageItem>& items)
{
    Readings kept;
    kept.reserve(items.size());
    for (const ImageItem& item : items)
        if (reading(item))
            kept.insert(item.url, m_entries.value(item.url));
    m_entries = std::move(kept);
}

QList<ImageItem> FileDetails::withCaptureDates(QList<ImageItem> items) const
{
    for (ImageItem& item : items)
        if (const CaptureDate::Reading* found = reading(item); found && !item.captureDateResolved)
            item = item.withCaptureDate(found->date);
    return items;
}

const CaptureDate::Reading* FileDetails::reading(const ImageItem& item) const
{
    const auto entry = m_entries.constFind(item.url);
    // An entry stored for a different modification date counts as no reading.
    return entry != m_entries.constEnd() && entry->modified == item.modificationDate ? &entry->reading : nullptr;
}

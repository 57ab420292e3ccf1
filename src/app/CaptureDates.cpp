/*
 * Collects the indexes of unresolved items into batches of at most captureDatesPerCall and runs
 * the batches in parallel. Each batch writes dates straight into the by-value copy of the list,
 * which is then returned. The embedded marks each batch reads go to `marks`.
 */
#include "CaptureDates.h"

#include "decoding/DecodeWorkerPool.h"
#include "ratings/RatingStore.h"

#include <QtConcurrent/QtConcurrentMap>

QList<ImageItem> resolveCaptureDates(QList<ImageItem> items, RatingStore& marks, const std::function<bool()>& stop)
{
    QList<QList<qsizetype>> batches;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].captureDateResolved)
            continue;
        // For example, with a batch size of 3 and five unresolved items, the batches are [a,b,c]
        // and [d,e].
        if (batches.isEmpty() || batches.last().size() == DecodeWorkerPool::captureDatesPerCall)
            batches.append(QList<qsizetype>());
        batches.last().append(i);
    }
    // One batch per thread, each in a decoder of its own; batches touch
    // items of their own only.
    ImageItem* const resolved = items.data();
    QtConcurrent::blockingMap(batches, [resolved, &marks, &stop](const QList<qsizetype>& batch) {
        // `stop` is checked once, before a batch starts; a batch already running finishes.
        if (stop())
            return;
        QStringList paths;
        for (const qsizetype i : batch)
            paths.append(resolved[i].url);
        const QList<CaptureDate::Reading> readings = DecodeWorkerPool::shared().captureDates(paths);
        QHash<QString, XMPSidecar::Values> inside;
        for (qsizetype k = 0; k < batch.size(); ++k) {
            // Readings come back in the order their paths were given, so k pairs each path with
            // its own reading.
            resolved[batch[k]] = resolved[batch[k]].withCaptureDate(readings[k].date);
            inside.insert(paths[k], readings[k].marks);
        }
        marks.setEmbeddedMarks(inside);
    });
    return items;
}

#pragma once

#include "SidecarJournal.h"
#include "platform/WorkQueue.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

// Mirrors ratings into the images' XMP sidecars on one background thread, in
// the order they were set. Work is taken in batches: each batch is recorded
// in a journal first, written into temporary files, flushed to disk once and
// then put in place, so that thousands of sidecars cost one flush, not one
// each, and a crash or a logout never loses a promised change: the next
// start replays the journal of a process that is gone.
class SidecarWriter {
public:
    // The rating that another rated image sharing this image's sidecar (a RAW
    // file and its same-stem JPEG) still has, or 0: clearing one of them must
    // not take the other's rating out of the shared file.
    using SiblingRating = std::function<int(const QString& imagePath)>;

    SidecarWriter(const QString& journalFolder, SiblingRating siblingRating);
    // Finishes the batch being written; what is left stays in the journal.
    ~SidecarWriter();
    SidecarWriter(const SidecarWriter&) = delete;
    SidecarWriter& operator=(const SidecarWriter&) = delete;

    // Queues `stars` (0 clears) for each image. Cheap: no disk access.
    void enqueue(const QList<QString>& imagePaths, int stars);

    // Blocks until everything queued so far is on disk (tests and benches).
    void waitForDone();

private:
    // A queued change; stars -1 marks one made obsolete by a later change of
    // the same image, which moved to the end of the queue.
    using Entry = SidecarJournal::Entry;

    void appendLocked(const Entry& entry);
    void scheduleLocked();
    void drain();
    QList<Entry> takePending(bool workLeft);
    void writeBatch(const QList<Entry>& entries);

    SiblingRating m_siblingRating;
    SidecarJournal m_journal; // touched by the worker only, and by the destructor after it
    std::vector<SidecarJournal::Orphan> m_orphans;
    QMutex m_lock;
    QList<Entry> m_pending;                // under m_lock
    QHash<QString, qsizetype> m_pendingAt; // image → its live entry in m_pending
    bool m_scheduled = false;              // under m_lock
    std::atomic<bool> m_stopping = false;
    WorkQueue m_queue;
};

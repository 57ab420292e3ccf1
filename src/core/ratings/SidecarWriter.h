#pragma once

#include "ChangeJournal.h"
#include "platform/WorkQueue.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <optional>

// Mirrors ratings and colour labels into the images' XMP sidecars on one background thread, in
// the order they were set. Every change is recorded in a journal before
// enqueue() returns, so a crash, a kill or a logout never loses a promised
// change: the next start takes over the journal of a process that is gone.
// Work is written in batches, flushed to disk once per batch and then put in
// place, so thousands of sidecars cost one flush, not one each. A sidecar
// that cannot be written (a full or read-only disk) stays in the journal and
// is tried again at retry() and at the next start.
//
// The rating store calls enqueue() holding its own lock; the writer never
// holds its lock while it calls back (sibling ratings, problems).
class SidecarWriter {
public:
    using Field = ChangeJournal::Field;

    // The rating or label that another image sharing this image's sidecar (a
    // RAW file and its same-stem JPEG) still has, or 0: clearing one of them
    // must not take the other's value out of the shared file.
    using SiblingValue = std::function<int(const QString& imagePath, Field field)>;

    // Why sidecars were left as they are: a folder that refused them (full,
    // read-only), or a sidecar that is a symbolic link, never written through.
    struct Problem {
        enum class Kind { unwritableFolder, linkedSidecar };
        Kind kind;
        QString path; // the folder, or the sidecar
        bool operator==(const Problem&) const = default;
    };

    // Called on the writer's thread after a batch that left sidecars unwritten.
    using ProblemsHandler = std::function<void(const QList<Problem>&)>;

    SidecarWriter(const QString& journalFolder, SiblingValue siblingValue, ProblemsHandler onProblems);
    // Finishes the batch being written; what is left stays in the journal.
    ~SidecarWriter();
    SidecarWriter(const SidecarWriter&) = delete;
    SidecarWriter& operator=(const SidecarWriter&) = delete;

    // Queues `value` of `field` (a rating -1...5 or a stored label; 0 clears)
    // for each image and records it in the journal: one write, no flush, no
    // sidecar touched.
    void enqueue(const QList<QString>& imagePaths, Field field, int value);

    // The value promised to an image's sidecar and not yet on disk, this
    // process's or a process's that ended early. Background threads only:
    // waits until the journals of ended processes have been read.
    std::optional<int> pendingValue(const QString& imagePath, Field field);

    // Sidecars that could not be written are tried again.
    void retry();

    // Blocks until everything queued so far has been tried (tests and benches).
    void waitForDone();

private:
    using Entry = ChangeJournal::Entry;
    struct Outcome {
        QList<Entry> failed;
        QList<Problem> problems;
    };

    void takeOverOrphans(const QString& journalFolder);
    void appendLocked(const Entry& entry);
    void scheduleLocked();
    void drain();
    QList<Entry> takeBatch();
    void finishBatch(const Outcome& outcome);
    QList<Entry> liveLocked() const;
    Outcome writeBatch(const QList<Entry>& entries);

    using Target = ChangeJournal::Target;

    SiblingValue m_siblingValue;
    ProblemsHandler m_onProblems;
    QMutex m_lock;
    QWaitCondition m_orphansRead;
    // All under m_lock.
    ChangeJournal m_journal;               // synced and replaced by the worker only
    QList<Entry> m_pending;                // queued, in order; an empty path is a change made obsolete
    QHash<Target, qsizetype> m_pendingAt;  // image's value → its live entry in m_pending
    QHash<Target, int> m_inFlight;         // the batch being written
    QHash<Target, int> m_failed;           // written in vain, for retry()
    qint64 m_compactedSize = 0;            // the journal's size when it was last cut down
    bool m_orphansTaken = false;
    bool m_scheduled = false;
    std::atomic<bool> m_stopping = false;
    WorkQueue m_queue;
};

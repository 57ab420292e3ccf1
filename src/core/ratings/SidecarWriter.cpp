#include "SidecarWriter.h"

#include "SidecarFile.h"
#include "XMPSidecar.h"
#include "platform/AtomicFile.h"
#include "platform/FilePath.h"
#include "platform/OwnWrites.h"

#include <unistd.h>

#include <optional>

namespace {

// Bounds how long a quit waits for the batch in progress, and how late new
// changes reach the journal while a large batch is written.
constexpr qsizetype batchSize = 2048;

} // namespace

SidecarWriter::SidecarWriter(const QString& journalFolder, SiblingRating siblingRating)
    : m_siblingRating(std::move(siblingRating))
    , m_journal(journalFolder)
    , m_queue(QStringLiteral("lumetta.xmp"), WorkQueue::Kind::Serial, QThread::LowPriority)
{
    // Work a process that ended early left behind goes first, in its order;
    // its journal goes once that work is done.
    QMutexLocker locker(&m_lock);
    for (SidecarJournal::Orphan& orphan : SidecarJournal::claimOrphans(journalFolder)) {
        if (orphan.entries().isEmpty()) {
            orphan.remove();
            continue;
        }
        for (const Entry& entry : orphan.entries())
            appendLocked(entry);
        m_orphans.push_back(std::move(orphan));
    }
    scheduleLocked();
}

SidecarWriter::~SidecarWriter()
{
    m_stopping = true;
    m_queue.waitForDone();
    // Changes never taken are recorded too, for the next start.
    QList<Entry> left;
    for (const Entry& entry : std::as_const(m_pending))
        if (entry.stars >= 0)
            left.append(entry);
    m_journal.append(left);
}

void SidecarWriter::enqueue(const QList<QString>& imagePaths, int stars)
{
    QMutexLocker locker(&m_lock);
    for (const QString& path : imagePaths)
        appendLocked({path, stars});
    scheduleLocked();
}

void SidecarWriter::appendLocked(const Entry& entry)
{
    // Only the last change of an image matters, at the place it was made.
    if (const auto earlier = m_pendingAt.constFind(entry.imagePath); earlier != m_pendingAt.constEnd())
        m_pending[*earlier].stars = -1;
    m_pendingAt.insert(entry.imagePath, m_pending.size());
    m_pending.append(entry);
}

void SidecarWriter::scheduleLocked()
{
    if (m_scheduled || m_pending.isEmpty())
        return;
    m_scheduled = true;
    m_queue.async([this] { drain(); });
}

void SidecarWriter::waitForDone() { m_queue.waitForDone(); }

QList<SidecarWriter::Entry> SidecarWriter::takePending(bool workLeft)
{
    QMutexLocker locker(&m_lock);
    QList<Entry> taken;
    taken.reserve(m_pending.size());
    for (const Entry& entry : std::as_const(m_pending))
        if (entry.stars >= 0)
            taken.append(entry);
    m_pending.clear();
    m_pendingAt.clear();
    // While work is left, the running drain goes on and nothing new is scheduled.
    if (taken.isEmpty() && !workLeft)
        m_scheduled = false;
    return taken;
}

void SidecarWriter::drain()
{
    QList<Entry> work; // recorded in the journal, not yet written
    for (;;) {
        if (work.isEmpty()) {
            m_journal.clear();
            for (SidecarJournal::Orphan& orphan : m_orphans)
                orphan.remove();
            m_orphans.clear();
        }
        const QList<Entry> fresh = takePending(!work.isEmpty());
        if (!fresh.isEmpty()) {
            m_journal.append(fresh);
            work += fresh;
        }
        // Stopping with work left: the journal has it for the next start.
        if (work.isEmpty() || m_stopping)
            return;
        const QList<Entry> batch = work.first(std::min(batchSize, work.size()));
        work.remove(0, batch.size());
        writeBatch(batch);
    }
}

void SidecarWriter::writeBatch(const QList<Entry>& entries)
{
    // One outcome per sidecar, in the order first touched; two images that
    // share a sidecar edit it one after the other, the second seeing the first.
    struct Planned {
        QString location;
        bool onDisk = false;          // a readable sidecar was there
        bool untouchable = false;     // something we must not rewrite or delete
        QString read;                 // what was there
        std::optional<QString> text;  // the sidecar as it is to be; nothing: no sidecar
    };
    QList<Planned> plans;
    QHash<QString, qsizetype> planAt;
    for (const Entry& entry : entries) {
        const QString location = XMPSidecar::location(entry.imagePath);
        qsizetype at = planAt.value(location, -1);
        if (at < 0) {
            const SidecarFile::Contents contents = SidecarFile::read(location);
            Planned plan{location, contents.state == SidecarFile::Contents::State::text,
                         contents.state == SidecarFile::Contents::State::foreign, contents.text, std::nullopt};
            if (plan.onDisk)
                plan.text = plan.read;
            at = plans.size();
            planAt.insert(location, at);
            plans.append(std::move(plan));
        }
        Planned& plan = plans[at];
        if (plan.untouchable)
            continue;
        const int stars = entry.stars > 0 ? entry.stars : m_siblingRating(entry.imagePath);
        plan.text = XMPSidecar::settingRating(stars, plan.text);
    }

    AtomicFile::Batch batch;
    QList<QString> removals;
    for (const Planned& plan : std::as_const(plans)) {
        // A sidecar that already says so, or a packet that could not be
        // edited, is left as it is, modification time included.
        if (plan.untouchable || (plan.onDisk && plan.text == plan.read))
            continue;
        if (plan.text) {
            OwnWrites::note(plan.location); // our own change: the folder need not be reloaded
            batch.stage(plan.location, plan.text->toUtf8());
        } else if (plan.onDisk) {
            removals.append(plan.location);
        }
    }
    batch.commit();
    for (const QString& location : std::as_const(removals)) {
        OwnWrites::note(location);
        ::unlink(FilePath::toNative(location).constData());
    }
}

#include "SidecarWriter.h"

#include "SidecarFile.h"
#include "XMPSidecar.h"
#include "platform/AtomicFile.h"
#include "platform/FilePath.h"
#include "platform/OwnWrites.h"

#include <QSet>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Bounds how long a quit waits for the batch in progress.
constexpr qsizetype batchSize = 2048;

// A journal that passes this is cut down to the work still to do.
constexpr qint64 compactionBytes = 4 * 1024 * 1024;

bool isLink(const QString& path)
{
    struct stat info {};
    return ::lstat(FilePath::toNative(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

SidecarWriter::SidecarWriter(const QString& journalFolder, SiblingValue siblingValue, ProblemsHandler onProblems)
    : m_siblingValue(std::move(siblingValue))
    , m_onProblems(std::move(onProblems))
    , m_journal(journalFolder)
    , m_queue(QStringLiteral("lumetta.xmp"), WorkQueue::Kind::Serial, QThread::LowPriority)
{
    // The work of processes that ended early goes first, in its order. Read
    // on the writer's thread: a journal may be large, the caller's thread is
    // the user interface's.
    m_queue.async([this, journalFolder] { takeOverOrphans(journalFolder); });
}

SidecarWriter::~SidecarWriter()
{
    m_stopping = true;
    m_queue.waitForDone();
    // What is left is in the journal already, for the next start.
}

void SidecarWriter::takeOverOrphans(const QString& journalFolder)
{
    std::vector<ChangeJournal::Orphan> orphans = ChangeJournal::claimOrphans(journalFolder);
    QMutexLocker locker(&m_lock);
    if (!orphans.empty()) {
        // Changes made since this start are newer than anything an ended process promised.
        const QList<Entry> own = std::exchange(m_pending, {});
        m_pendingAt.clear();
        for (const ChangeJournal::Orphan& orphan : orphans)
            for (const Entry& entry : orphan.entries())
                appendLocked(entry);
        for (const Entry& entry : own)
            if (!entry.path.isEmpty())
                appendLocked(entry);
        // Taken over once our own journal holds it all, in this order.
        if (m_journal.replace(liveLocked()))
            for (ChangeJournal::Orphan& orphan : orphans)
                orphan.remove();
    }
    m_orphansTaken = true;
    m_orphansRead.wakeAll();
    scheduleLocked();
}

void SidecarWriter::enqueue(const QList<QString>& imagePaths, Field field, int value)
{
    QList<Entry> entries;
    entries.reserve(imagePaths.size());
    for (const QString& path : imagePaths)
        entries.append({path, value, field});
    QMutexLocker locker(&m_lock);
    m_journal.append(entries);
    for (const Entry& entry : std::as_const(entries)) {
        m_failed.remove(entry.target());
        appendLocked(entry);
    }
    scheduleLocked();
}

std::optional<int> SidecarWriter::pendingValue(const QString& imagePath, Field field)
{
    const Target target{imagePath, field};
    QMutexLocker locker(&m_lock);
    while (!m_orphansTaken)
        m_orphansRead.wait(&m_lock);
    if (const auto at = m_pendingAt.constFind(target); at != m_pendingAt.constEnd())
        return m_pending.at(*at).value;
    if (const auto inFlight = m_inFlight.constFind(target); inFlight != m_inFlight.constEnd())
        return *inFlight;
    if (const auto failed = m_failed.constFind(target); failed != m_failed.constEnd())
        return *failed;
    return std::nullopt;
}

void SidecarWriter::retry()
{
    QMutexLocker locker(&m_lock);
    for (auto failed = m_failed.constBegin(); failed != m_failed.constEnd(); ++failed)
        if (!m_pendingAt.contains(failed.key()))
            appendLocked({failed.key().path, failed.value(), failed.key().field});
    m_failed.clear();
    scheduleLocked();
}

void SidecarWriter::waitForDone() { m_queue.waitForDone(); }

void SidecarWriter::appendLocked(const Entry& entry)
{
    // Only the last change of an image's value matters, at the place it was made.
    if (const auto earlier = m_pendingAt.constFind(entry.target()); earlier != m_pendingAt.constEnd())
        m_pending[*earlier].path.clear();
    m_pendingAt.insert(entry.target(), m_pending.size());
    m_pending.append(entry);
}

void SidecarWriter::scheduleLocked()
{
    if (m_scheduled || m_pending.isEmpty() || !m_orphansTaken)
        return;
    m_scheduled = true;
    m_queue.async([this] { drain(); });
}

QList<SidecarWriter::Entry> SidecarWriter::liveLocked() const
{
    QList<Entry> live;
    live.reserve(m_failed.size() + m_inFlight.size() + m_pendingAt.size());
    for (auto failed = m_failed.constBegin(); failed != m_failed.constEnd(); ++failed)
        live.append({failed.key().path, failed.value(), failed.key().field});
    for (auto inFlight = m_inFlight.constBegin(); inFlight != m_inFlight.constEnd(); ++inFlight)
        live.append({inFlight.key().path, inFlight.value(), inFlight.key().field});
    for (const Entry& entry : m_pending)
        if (!entry.path.isEmpty())
            live.append(entry);
    return live;
}

void SidecarWriter::drain()
{
    for (;;) {
        const QList<Entry> batch = takeBatch();
        if (batch.isEmpty())
            return;
        // Whatever happens to the sidecars from here, the journal outlives a power cut.
        m_journal.sync();
        finishBatch(writeBatch(batch));
    }
}

QList<SidecarWriter::Entry> SidecarWriter::takeBatch()
{
    QMutexLocker locker(&m_lock);
    QList<Entry> batch;
    if (!m_stopping) {
        qsizetype taken = 0;
        for (; taken < m_pending.size() && batch.size() < batchSize; ++taken)
            if (!m_pending.at(taken).path.isEmpty())
                batch.append(m_pending.at(taken));
        m_pending.remove(0, taken);
        m_pendingAt.clear();
        for (qsizetype at = 0; at < m_pending.size(); ++at)
            if (!m_pending.at(at).path.isEmpty())
                m_pendingAt.insert(m_pending.at(at).target(), at);
        for (const Entry& entry : std::as_const(batch))
            m_inFlight.insert(entry.target(), entry.value);
    }
    if (batch.isEmpty()) {
        m_scheduled = false;
        // Idle: the journal keeps only what failed, and nothing at all when nothing did.
        if (!m_stopping && m_journal.size() > 0 && (m_failed.isEmpty() || m_journal.size() > m_compactedSize)) {
            m_journal.replace(liveLocked());
            m_compactedSize = m_journal.size();
        }
    }
    return batch;
}

void SidecarWriter::finishBatch(const Outcome& outcome)
{
    {
        QMutexLocker locker(&m_lock);
        m_inFlight.clear();
        for (const Entry& entry : outcome.failed)
            if (!m_pendingAt.contains(entry.target()))
                m_failed.insert(entry.target(), entry.value);
        // A process never idle still keeps its journal bounded by the work left.
        if (m_journal.size() > std::max(compactionBytes, 2 * m_compactedSize) && m_journal.replace(liveLocked()))
            m_compactedSize = m_journal.size();
    }
    if (!outcome.problems.isEmpty() && m_onProblems)
        m_onProblems(outcome.problems);
}

SidecarWriter::Outcome SidecarWriter::writeBatch(const QList<Entry>& entries)
{
    // One outcome per sidecar, in the order first touched; two images that
    // share a sidecar edit it one after the other, the second seeing the first.
    struct Planned {
        QString location;
        QList<Entry> changes;         // what it carries, to try again when it fails
        bool onDisk = false;          // a readable sidecar was there
        bool untouchable = false;     // something we must not rewrite or delete
        QString read;                 // what was there
        std::optional<QString> text;  // the sidecar as it is to be; nothing: no sidecar
    };
    Outcome outcome;
    QList<Planned> plans;
    QHash<QString, qsizetype> planAt;
    for (const Entry& entry : entries) {
        // The stem's sidecar, made when missing; then the whole name's
        // (IMG_1.CR2.xmp), another tool's, edited only where it exists.
        const QStringList locations = XMPSidecar::readLocations(entry.path);
        for (qsizetype index = 0; index < locations.size(); ++index) {
            const QString& location = locations.at(index);
            const bool ownName = index == 0;
            qsizetype at = planAt.value(location, -1);
            if (at < 0) {
                Planned plan{location, {}, false, false, {}, std::nullopt};
                if (isLink(location)) {
                    // Read where it leads, never written through: that file may lie anywhere.
                    plan.untouchable = true;
                    outcome.problems.append({Problem::Kind::linkedSidecar, location});
                } else {
                    const SidecarFile::Contents contents = SidecarFile::read(location);
                    plan.onDisk = contents.state == SidecarFile::Contents::State::text;
                    plan.untouchable = contents.state == SidecarFile::Contents::State::foreign
                        || (!ownName && contents.state == SidecarFile::Contents::State::absent);
                    plan.read = contents.text;
                    if (plan.onDisk)
                        plan.text = plan.read;
                }
                at = plans.size();
                planAt.insert(location, at);
                plans.append(std::move(plan));
            }
            Planned& plan = plans[at];
            plan.changes.append(entry);
            if (plan.untouchable)
                continue;
            // Only the stem's sidecar is shared with other images (a RAW file and its JPEG).
            const int value = entry.value != 0 || !ownName ? entry.value : m_siblingValue(entry.path, entry.field);
            if (entry.field == Field::rating)
                plan.text = XMPSidecar::settingRating(value, plan.text);
            else
                plan.text = XMPSidecar::settingLabel(ColourLabels::fromStoredValue(value).value_or(ColourLabel::none), plan.text);
        }
    }

    QSet<QString> refusingFolders;
    const auto failed = [&](const Planned& plan) {
        outcome.failed += plan.changes;
        const QString folder = FilePath::folderOf(plan.location);
        // A folder that is not there (a card taken out, a folder moved away)
        // refuses nothing: its sidecars wait, untold, for it to come back.
        struct stat status {};
        if (::stat(FilePath::toNative(folder).constData(), &status) != 0 && errno == ENOENT)
            return;
        if (!refusingFolders.contains(folder)) {
            refusingFolders.insert(folder);
            outcome.problems.append({Problem::Kind::unwritableFolder, folder});
        }
    };
    AtomicFile::Batch batch;
    QHash<QString, qsizetype> staged;
    QList<qsizetype> removals;
    for (qsizetype at = 0; at < plans.size(); ++at) {
        const Planned& plan = plans.at(at);
        // A sidecar that already says so, or a packet that could not be
        // edited, is left as it is, modification time included.
        if (plan.untouchable || (plan.onDisk && plan.text == plan.read))
            continue;
        if (!plan.text) {
            if (plan.onDisk)
                removals.append(at);
        } else if (batch.stage(plan.location, plan.text->toUtf8())) {
            staged.insert(plan.location, at);
        } else {
            failed(plan);
        }
    }
    // Noted as each takes its place, not before: a slow flush must not
    // outlast the note and make our own change look like someone else's.
    for (const QString& location : batch.commit([](const QString& location) { OwnWrites::note(location); }))
        staged.remove(location);
    for (const qsizetype at : std::as_const(staged))
        failed(plans.at(at));
    for (const qsizetype at : std::as_const(removals)) {
        OwnWrites::note(plans.at(at).location);
        if (::unlink(FilePath::toNative(plans.at(at).location).constData()) != 0 && errno != ENOENT)
            failed(plans.at(at));
    }
    return outcome;
}

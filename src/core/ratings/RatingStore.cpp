#include "RatingStore.h"

#include "SidecarFile.h"
#include "XMPSidecar.h"
#include "platform/FilePath.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

// Keeps the cache bounded: past this many paths it starts over. Large enough
// for a 100,000-image folder, so the grid never resolves links on every look-up.
constexpr qsizetype maxCanonicalEntries = 100000;

// How many sidecars a read-ahead reads between two looks at what rating() asked for.
constexpr qsizetype readChunk = 64;

// A change log that passes this is cut down to the changes not yet saved.
constexpr qint64 compactionBytes = 4 * 1024 * 1024;

QList<ChangeJournal::Entry> entriesOf(const RatingsFile::Changes& changes)
{
    QList<ChangeJournal::Entry> entries;
    entries.reserve(changes.size());
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change)
        entries.append({change.key(), change.value()});
    return entries;
}

} // namespace

RatingStore::RatingStore(const QString& filePath)
    : m_file(filePath)
    , m_changeLog(FilePath::folderOf(filePath) + QStringLiteral("/pending-ratings"))
    , m_saveQueue(QStringLiteral("lumetta.ratings"), WorkQueue::Kind::Serial)
    , m_readQueue(QStringLiteral("lumetta.xmp-read"), WorkQueue::Kind::Serial, QThread::LowPriority)
{
    QMutexLocker locker(&m_lock); // the sidecar writer's thread asks for siblings from now on
    m_ratings = m_file.load();
    m_keysBySidecar = keysBySidecar(m_ratings);
    m_sidecars = std::make_unique<SidecarWriter>(
        FilePath::folderOf(filePath) + QStringLiteral("/pending-sidecars"),
        [this](const QString& url) { return siblingRating(url); },
        [this](const QList<SidecarWriter::Problem>& problems) {
            if (onSidecarProblems)
                onSidecarProblems(problems);
        });
    const bool replayed = replayEndedProcesses(FilePath::folderOf(filePath) + QStringLiteral("/pending-ratings"));
    locker.unlock();
    if (replayed)
        scheduleSave();
}

RatingStore::~RatingStore()
{
    m_readQueue.waitForDone();
    m_sidecars.reset();
    m_saveQueue.waitForDone();
    // A save that failed during the run gets one more try.
    bool unsaved = false;
    {
        QMutexLocker locker(&m_lock);
        unsaved = !m_unsaved.isEmpty();
    }
    if (unsaved)
        save();
}

QString RatingStore::defaultFileURL()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Lumetta/ratings.json");
}

int RatingStore::rating(const QString& url)
{
    QMutexLocker locker(&m_lock);
    const QString key = canonicalKey(url);
    if (const auto stored = m_ratings.constFind(key); stored != m_ratings.constEnd())
        return *stored;
    if (const auto cached = m_xmpCache.constFind(key); cached != m_xmpCache.constEnd())
        return *cached;
    // Never on the caller's thread: a sidecar may be slow, huge or a FIFO.
    if (!m_wantedSet.contains(url)) {
        m_wantedSet.insert(url);
        m_wanted.append(url);
        if (!m_wantedScheduled) {
            m_wantedScheduled = true;
            m_readQueue.async([this] { readWanted(); });
        }
    }
    return 0;
}

bool RatingStore::replayEndedProcesses(const QString& logFolder)
{
    std::vector<ChangeJournal::Orphan> orphans = ChangeJournal::claimOrphans(logFolder);
    if (orphans.empty())
        return false;
    // The last change of each image, the later process's over the earlier's.
    QHash<QString, int> changes;
    for (const ChangeJournal::Orphan& orphan : orphans)
        for (const ChangeJournal::Entry& entry : orphan.entries())
            changes.insert(entry.path, std::clamp(entry.stars, 0, 5));
    QHash<int, QList<QString>> byStars;
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
        const QString key = canonicalKey(change.key());
        setStored(key, change.value());
        m_unsaved.insert(key, change.value());
        byStars[change.value()].append(change.key());
    }
    // The process may have died before its sidecars heard of these changes.
    for (auto group = byStars.constBegin(); group != byStars.constEnd(); ++group)
        m_sidecars->enqueue(group.value(), group.key());
    // Ours from now on: recorded in our own log before theirs go.
    if (m_changeLog.replace(entriesOf(m_unsaved)))
        for (ChangeJournal::Orphan& orphan : orphans)
            orphan.remove();
    return true;
}

void RatingStore::setRating(int value, const QList<QString>& urls)
{
    const int stars = std::clamp(value, 0, 5);
    {
        QMutexLocker locker(&m_lock);
        QList<ChangeJournal::Entry> changes;
        changes.reserve(urls.size());
        for (const QString& url : urls) {
            const QString key = canonicalKey(url);
            setStored(key, stars);
            m_unsaved.insert(key, stars);
            // A cleared image reads 0 at once, before its sidecar is updated.
            m_xmpCache.insert(key, stars);
            changes.append({url, stars});
        }
        // Before anything shows the change: from here a kill cannot lose it.
        // Both records under one lock, so no save takes the change (and
        // empties the log) before the sidecar journal has it too. The sidecar
        // is found from the path as given: a link's sidecar lies beside the link.
        m_changeLog.append(changes);
        m_sidecars->enqueue(urls, stars);
    }
    scheduleSave();
}

void RatingStore::clearSidecarCache()
{
    {
        QMutexLocker locker(&m_lock);
        m_xmpCache.clear();
        // A folder link may point elsewhere now: resolve every path again.
        m_canonicalCache.clear();
    }
    retrySidecars();
}

void RatingStore::retrySidecars() { m_sidecars->retry(); }

void RatingStore::waitForWrites()
{
    m_saveQueue.waitForDone();
    m_sidecars->waitForDone();
}

QString RatingStore::canonicalKey(const QString& url)
{
    if (const auto cached = m_canonicalCache.constFind(url); cached != m_canonicalCache.constEnd())
        return *cached;
    const QString key = FilePath::canonical(url);
    rememberCanonicalKey(url, key);
    return key;
}

void RatingStore::rememberCanonicalKey(const QString& url, const QString& key)
{
    if (m_canonicalCache.size() > maxCanonicalEntries)
        m_canonicalCache.clear();
    m_canonicalCache.insert(url, key);
}

void RatingStore::setStored(const QString& key, int stars)
{
    const QString sidecar = XMPSidecar::location(key);
    if (m_ratings.contains(key))
        m_keysBySidecar.remove(sidecar, key);
    if (stars < 1) {
        m_ratings.remove(key);
        return;
    }
    m_ratings.insert(key, stars);
    m_keysBySidecar.insert(sidecar, key);
}

QMultiHash<QString, QString> RatingStore::keysBySidecar(const QHash<QString, int>& ratings)
{
    QMultiHash<QString, QString> keys;
    keys.reserve(ratings.size());
    for (auto rated = ratings.constBegin(); rated != ratings.constEnd(); ++rated)
        keys.insert(XMPSidecar::location(rated.key()), rated.key());
    return keys;
}

int RatingStore::siblingRating(const QString& url)
{
    QMutexLocker locker(&m_lock);
    const QString key = canonicalKey(url);
    int stars = 0;
    for (const QString& other : m_keysBySidecar.values(XMPSidecar::location(key)))
        if (other != key)
            stars = std::max(stars, m_ratings.value(other));
    return stars;
}

void RatingStore::scheduleSave()
{
    QMutexLocker locker(&m_lock);
    if (m_saveScheduled)
        return;
    m_saveScheduled = true;
    m_saveQueue.async([this] { save(); });
}

void RatingStore::save()
{
    RatingsFile::Changes changes;
    {
        QMutexLocker locker(&m_lock);
        m_saveScheduled = false;
        changes = std::exchange(m_unsaved, {});
    }
    // No copy of all ratings unless the file is gone: the main thread's next
    // change would pay for it.
    const RatingsFile::SaveResult result = m_file.save(changes, [this] {
        QMutexLocker locker(&m_lock);
        return m_ratings;
    });
    // Indexed before the lock is taken: look-ups never wait for that.
    QMultiHash<QString, QString> mergedKeys = result.merged ? keysBySidecar(*result.merged) : QMultiHash<QString, QString>();
    {
        QMutexLocker locker(&m_lock);
        if (result.merged) {
            // Others' ratings join ours; changes made during the save stay on top.
            m_ratings = *result.merged;
            m_keysBySidecar = std::move(mergedKeys);
            for (auto change = m_unsaved.constBegin(); change != m_unsaved.constEnd(); ++change)
                setStored(change.key(), change.value());
        } else if (!result.saved) {
            // Kept for the next save; a newer change of the same image wins.
            for (auto change = changes.constBegin(); change != changes.constEnd(); ++change)
                if (!m_unsaved.contains(change.key()))
                    m_unsaved.insert(change.key(), change.value());
        }
        // The log keeps what the file does not have yet: nothing, once all is
        // saved (a truncation, cheap under the lock); a large log is cut down
        // to the unsaved changes.
        if (m_unsaved.isEmpty() && result.saved)
            m_changeLog.replace({});
        else if (m_changeLog.size() > compactionBytes)
            m_changeLog.replace(entriesOf(m_unsaved));
    }
    if (!result.saved && onSaveFailed)
        onSaveFailed();
}

void RatingStore::readWanted()
{
    QList<QString> urls;
    {
        QMutexLocker locker(&m_lock);
        urls = std::exchange(m_wanted, {});
        m_wantedSet.clear();
        m_wantedScheduled = false;
    }
    if (readSidecars(std::move(urls), [] { return false; }) && onSidecarRatingsRead)
        onSidecarRatingsRead();
}

void RatingStore::preloadSidecarRatings(const QList<QString>& urls, const std::function<bool()>& stop)
{
    bool found = false;
    for (qsizetype start = 0; start < urls.size() && !stop(); start += readChunk) {
        found |= readSidecars(urls.mid(start, readChunk), stop);
        if (found && onSidecarRatingsRead) {
            onSidecarRatingsRead();
            found = false;
        }
    }
}

bool RatingStore::readSidecars(QList<QString> urls, const std::function<bool()>& stop)
{
    bool found = false;
    for (const QString& url : urls) {
        if (stop())
            break;
        {
            QMutexLocker locker(&m_lock);
            const auto cached = m_canonicalCache.constFind(url);
            if (cached != m_canonicalCache.constEnd() && (m_ratings.contains(*cached) || m_xmpCache.contains(*cached)))
                continue;
        }
        const QString key = FilePath::canonical(url);
        // A change promised to the sidecar and not yet written is newer than the file.
        const std::optional<int> pending = m_sidecars->pendingStars(url);
        const int stars = pending ? *pending : SidecarFile::readRating(url);
        QMutexLocker locker(&m_lock);
        rememberCanonicalKey(url, key);
        if (!m_ratings.contains(key) && !m_xmpCache.contains(key)) {
            m_xmpCache.insert(key, stars);
            found |= stars > 0;
        }
    }
    return found;
}

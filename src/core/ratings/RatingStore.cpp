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

bool known(const auto& track, const QString& key)
{
    return track.stored.contains(key) || track.fromSidecars.contains(key);
}

QList<ChangeJournal::Entry> entriesOf(const RatingsFile::Changes& changes, ChangeJournal::Field field)
{
    QList<ChangeJournal::Entry> entries;
    entries.reserve(changes.size());
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change)
        entries.append({change.key(), change.value(), field});
    return entries;
}

QString changeLogFolder(ChangeJournal::Field field, const QString& filePath)
{
    return FilePath::folderOf(filePath)
        + (field == ChangeJournal::Field::rating ? QStringLiteral("/pending-ratings") : QStringLiteral("/pending-labels"));
}

} // namespace

RatingStore::Track::Track(Field field, const QString& filePath, RatingsFile::Range range)
    : field(field)
    , file(filePath, range)
    , changeLog(changeLogFolder(field, filePath))
    , stored(file.load())
    , keysBySidecar(RatingStore::keysBySidecar(stored))
{
}

RatingStore::RatingStore(const QString& filePath)
    : m_ratings(Field::rating, filePath, {-1, 5})
    , m_labels(Field::label, FilePath::folderOf(filePath) + QStringLiteral("/labels.json"),
               {int(ColourLabel::red), int(ColourLabel::purple)})
    , m_saveQueue(QStringLiteral("lumetta.ratings"), WorkQueue::Kind::Serial)
    , m_readQueue(QStringLiteral("lumetta.xmp-read"), WorkQueue::Kind::Serial, QThread::LowPriority)
{
    QMutexLocker locker(&m_lock); // the sidecar writer's thread asks for siblings from now on
    m_sidecars = std::make_unique<SidecarWriter>(
        FilePath::folderOf(filePath) + QStringLiteral("/pending-sidecars"),
        [this](const QString& url, Field field) { return siblingValue(url, field); },
        [this](const QList<SidecarWriter::Problem>& problems) {
            if (onSidecarProblems)
                onSidecarProblems(problems);
        });
    const bool replayedRatings = replayEndedProcesses(m_ratings);
    const bool replayedLabels = replayEndedProcesses(m_labels);
    locker.unlock();
    if (replayedRatings || replayedLabels)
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
        unsaved = !m_ratings.unsaved.isEmpty() || !m_labels.unsaved.isEmpty();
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

int RatingStore::rating(const QString& url) { return value(m_ratings, url); }

ColourLabel RatingStore::label(const QString& url)
{
    return ColourLabels::fromStoredValue(value(m_labels, url)).value_or(ColourLabel::none);
}

int RatingStore::value(Track& track, const QString& url)
{
    QMutexLocker locker(&m_lock);
    const QString key = canonicalKey(url);
    if (const auto stored = track.stored.constFind(key); stored != track.stored.constEnd())
        return *stored;
    const int inside = track.embedded.value(key);
    if (const auto cached = track.fromSidecars.constFind(key); cached != track.fromSidecars.constEnd())
        return *cached != 0 ? *cached : inside;
    // Never on the caller's thread: a sidecar may be slow, huge or a FIFO.
    if (!m_wantedSet.contains(url)) {
        m_wantedSet.insert(url);
        m_wanted.append(url);
        if (!m_wantedScheduled) {
            m_wantedScheduled = true;
            m_readQueue.async([this] { readWanted(); });
        }
    }
    return inside;
}

bool RatingStore::replayEndedProcesses(Track& track)
{
    std::vector<ChangeJournal::Orphan> orphans = ChangeJournal::claimOrphans(changeLogFolder(track.field, track.file.path()));
    if (orphans.empty())
        return false;
    // The last change of each image, the later process's over the earlier's.
    QHash<QString, int> changes;
    for (const ChangeJournal::Orphan& orphan : orphans)
        for (const ChangeJournal::Entry& entry : orphan.entries())
            if (entry.field == track.field)
                changes.insert(entry.path, entry.value);
    QHash<int, QList<QString>> byValue;
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
        const QString key = canonicalKey(change.key());
        setStored(track, key, change.value());
        track.unsaved.insert(key, change.value());
        byValue[change.value()].append(change.key());
    }
    // The process may have died before its sidecars heard of these changes.
    for (auto group = byValue.constBegin(); group != byValue.constEnd(); ++group)
        m_sidecars->enqueue(group.value(), track.field, group.key());
    // Ours from now on: recorded in our own log before theirs go.
    if (track.changeLog.replace(entriesOf(track.unsaved, track.field)))
        for (ChangeJournal::Orphan& orphan : orphans)
            orphan.remove();
    return true;
}

void RatingStore::setRating(int value, const QList<QString>& urls)
{
    setValue(m_ratings, value < -1 ? 0 : std::min(value, 5), urls);
}

void RatingStore::setLabel(ColourLabel label, const QList<QString>& urls) { setValue(m_labels, int(label), urls); }

void RatingStore::setValue(Track& track, int value, const QList<QString>& urls)
{
    {
        QMutexLocker locker(&m_lock);
        QList<ChangeJournal::Entry> changes;
        changes.reserve(urls.size());
        for (const QString& url : urls) {
            const QString key = canonicalKey(url);
            setStored(track, key, value);
            track.unsaved.insert(key, value);
            // A cleared image reads 0 at once, before its sidecar is updated.
            track.fromSidecars.insert(key, value);
            track.embedded.remove(key);
            changes.append({url, value, track.field});
        }
        track.saveWanted = true;
        // Before anything shows the change: from here a kill cannot lose it.
        // Both records under one lock, so no save takes the change (and
        // empties the log) before the sidecar journal has it too. The sidecar
        // is found from the path as given: a link's sidecar lies beside the link.
        track.changeLog.append(changes);
        m_sidecars->enqueue(urls, track.field, value);
    }
    scheduleSave();
}

void RatingStore::clearSidecarCache()
{
    {
        QMutexLocker locker(&m_lock);
        m_ratings.fromSidecars.clear();
        m_labels.fromSidecars.clear();
        // A folder link may point elsewhere now: resolve every path again.
        m_canonicalCache.clear();
    }
    retrySidecars();
}

void RatingStore::setEmbeddedMarks(const QHash<QString, XMPSidecar::Values>& marksByUrl)
{
    // Links are resolved outside the lock: look-ups never wait for the disk.
    QHash<QString, QString> keys;
    {
        QMutexLocker locker(&m_lock);
        for (auto marks = marksByUrl.constBegin(); marks != marksByUrl.constEnd(); ++marks)
            keys.insert(marks.key(), m_canonicalCache.value(marks.key()));
    }
    for (auto key = keys.begin(); key != keys.end(); ++key)
        if (key->isEmpty())
            *key = FilePath::canonical(key.key());
    bool found = false;
    {
        QMutexLocker locker(&m_lock);
        for (auto marks = marksByUrl.constBegin(); marks != marksByUrl.constEnd(); ++marks) {
            const QString& key = keys.value(marks.key());
            rememberCanonicalKey(marks.key(), key);
            const int rating = marks->rating.value_or(0);
            for (auto [values, value] : {std::pair<Track*, int>{&m_ratings, rating}, {&m_labels, int(marks->label)}}) {
                if (value != 0)
                    values->embedded.insert(key, value);
                else
                    values->embedded.remove(key);
                found |= value != 0;
            }
        }
    }
    if (found && onSidecarRatingsRead)
        onSidecarRatingsRead();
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

void RatingStore::setStored(Track& track, const QString& key, int value)
{
    const QString sidecar = XMPSidecar::location(key);
    if (track.stored.contains(key))
        track.keysBySidecar.remove(sidecar, key);
    if (value == 0) {
        track.stored.remove(key);
        return;
    }
    track.stored.insert(key, value);
    track.keysBySidecar.insert(sidecar, key);
}

QMultiHash<QString, QString> RatingStore::keysBySidecar(const QHash<QString, int>& values)
{
    QMultiHash<QString, QString> keys;
    keys.reserve(values.size());
    for (auto known = values.constBegin(); known != values.constEnd(); ++known)
        keys.insert(XMPSidecar::location(known.key()), known.key());
    return keys;
}

int RatingStore::siblingValue(const QString& url, Field field)
{
    QMutexLocker locker(&m_lock);
    const Track& values = track(field);
    const QString key = canonicalKey(url);
    // The highest, a reject or a label only when no sibling has more.
    int value = 0;
    for (const QString& other : values.keysBySidecar.values(XMPSidecar::location(key))) {
        const int theirs = other == key ? 0 : values.stored.value(other);
        if (theirs != 0 && (value == 0 || theirs > value))
            value = theirs;
    }
    return value;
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
    {
        QMutexLocker locker(&m_lock);
        m_saveScheduled = false;
    }
    const bool ratingsSaved = save(m_ratings);
    const bool labelsSaved = save(m_labels);
    if (!(ratingsSaved && labelsSaved) && onSaveFailed)
        onSaveFailed();
}

bool RatingStore::save(Track& track)
{
    RatingsFile::Changes changes;
    {
        QMutexLocker locker(&m_lock);
        changes = std::exchange(track.unsaved, {});
        if (!std::exchange(track.saveWanted, false) && changes.isEmpty())
            return true;
    }
    // No copy of all values unless the file is gone: the main thread's next
    // change would pay for it.
    const RatingsFile::SaveResult result = track.file.save(changes, [&] {
        QMutexLocker locker(&m_lock);
        return track.stored;
    });
    // Indexed before the lock is taken: look-ups never wait for that.
    QMultiHash<QString, QString> mergedKeys = result.merged ? keysBySidecar(*result.merged) : QMultiHash<QString, QString>();
    QMutexLocker locker(&m_lock);
    if (result.merged) {
        // Others' values join ours; changes made during the save stay on top.
        track.stored = *result.merged;
        track.keysBySidecar = std::move(mergedKeys);
        for (auto change = track.unsaved.constBegin(); change != track.unsaved.constEnd(); ++change)
            setStored(track, change.key(), change.value());
    } else if (!result.saved) {
        // Kept for the next save; a newer change of the same image wins.
        for (auto change = changes.constBegin(); change != changes.constEnd(); ++change)
            if (!track.unsaved.contains(change.key()))
                track.unsaved.insert(change.key(), change.value());
    }
    // The log keeps what the file does not have yet: nothing, once all is
    // saved (a truncation, cheap under the lock); a large log is cut down
    // to the unsaved changes.
    if (track.unsaved.isEmpty() && result.saved)
        track.changeLog.replace({});
    else if (track.changeLog.size() > compactionBytes)
        track.changeLog.replace(entriesOf(track.unsaved, track.field));
    return result.saved;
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
            if (cached != m_canonicalCache.constEnd() && known(m_ratings, *cached) && known(m_labels, *cached))
                continue;
        }
        const QString key = FilePath::canonical(url);
        // A change promised to the sidecar and not yet written is newer than the file.
        const std::optional<int> pendingRating = m_sidecars->pendingValue(url, Field::rating);
        const std::optional<int> pendingLabel = m_sidecars->pendingValue(url, Field::label);
        const XMPSidecar::Values read =
            pendingRating && pendingLabel ? XMPSidecar::Values() : SidecarFile::readValues(url);
        const int rating = pendingRating ? *pendingRating : read.rating.value_or(0);
        const int label = pendingLabel ? *pendingLabel : int(read.label);
        QMutexLocker locker(&m_lock);
        rememberCanonicalKey(url, key);
        for (auto [values, value] : {std::pair<Track*, int>{&m_ratings, rating}, {&m_labels, label}}) {
            if (!known(*values, key)) {
                values->fromSidecars.insert(key, value);
                found |= value != 0;
            }
        }
    }
    return found;
}

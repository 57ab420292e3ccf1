#include "RatingStore.h"

#include "SidecarFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Keeps the cache bounded: past this many paths it starts over. Large enough
// for a 100,000-image folder, so the grid never resolves links on every look-up.
constexpr qsizetype maxCanonicalEntries = 100000;

// Links resolved where the file exists; a missing file keeps its cleaned path.
QString resolvedKey(const QString& url)
{
    const QFileInfo info(url);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

RatingStore::RatingStore(const QString& filePath)
    : m_file(filePath)
    , m_ratings(m_file.load())
    , m_sidecarQueue(QStringLiteral("lumetta.xmp"), WorkQueue::Kind::Serial, QThread::LowPriority)
{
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
    // Remembered even when 0, so an image without a sidecar costs one disk look-up.
    const int stars = SidecarFile::readRating(url);
    m_xmpCache.insert(key, stars);
    return stars;
}

void RatingStore::setRating(int value, const QList<QString>& urls)
{
    const int stars = std::clamp(value, 0, 5);
    QHash<QString, int> snapshot;
    {
        QMutexLocker locker(&m_lock);
        for (const QString& url : urls) {
            const QString key = canonicalKey(url);
            if (value < 1)
                m_ratings.remove(key);
            else
                m_ratings.insert(key, stars);
            // A cleared image reads 0 at once, before its sidecar is updated.
            m_xmpCache.insert(key, stars);
        }
        snapshot = m_ratings;
    }
    m_file.save(snapshot);
    // The sidecar is found from the path as given: a link's sidecar lies beside the link.
    for (const QString& url : urls)
        m_sidecarQueue.async([url, stars] { SidecarFile::applyRating(url, stars); });
}

void RatingStore::clearSidecarCache()
{
    QMutexLocker locker(&m_lock);
    m_xmpCache.clear();
}

void RatingStore::waitForSidecarWrites() { m_sidecarQueue.waitForDone(); }

QString RatingStore::canonicalKey(const QString& url)
{
    if (const auto cached = m_canonicalCache.constFind(url); cached != m_canonicalCache.constEnd())
        return *cached;
    const QString key = resolvedKey(url);
    rememberCanonicalKey(url, key);
    return key;
}

void RatingStore::rememberCanonicalKey(const QString& url, const QString& key)
{
    if (m_canonicalCache.size() > maxCanonicalEntries)
        m_canonicalCache.clear();
    m_canonicalCache.insert(url, key);
}

void RatingStore::preloadSidecarRatings(const QList<QString>& urls, const std::function<bool()>& stop)
{
    for (const QString& url : urls) {
        if (stop())
            return;
        {
            QMutexLocker locker(&m_lock);
            const auto cached = m_canonicalCache.constFind(url);
            if (cached != m_canonicalCache.constEnd() && (m_ratings.contains(*cached) || m_xmpCache.contains(*cached)))
                continue;
        }
        const QString key = resolvedKey(url);
        const int stars = SidecarFile::readRating(url);
        QMutexLocker locker(&m_lock);
        rememberCanonicalKey(url, key);
        if (!m_ratings.contains(key) && !m_xmpCache.contains(key))
            m_xmpCache.insert(key, stars);
    }
}

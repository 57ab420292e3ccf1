#include "RatingsFile.h"

#include "platform/AtomicFile.h"
#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<QHash<QString, int>> decode(const QByteArray& bytes, RatingsFile::Range range)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, int> ratings;
    const QJsonObject object = document.object();
    ratings.reserve(object.size());
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        // toInteger() answers its fallback unless the number is whole and fits
        // 64 bits; two different fallbacks tell the cases apart.
        const qint64 value = member.value().toInteger(0);
        if (!member.value().isDouble() || value != member.value().toInteger(1))
            return std::nullopt;
        if (value != 0 && value >= range.lowest && value <= range.highest)
            ratings.insert(member.key(), static_cast<int>(value));
    }
    return ratings;
}

QByteArray encode(const QHash<QString, int>& ratings)
{
    // QJsonObject keeps its members sorted: adding them in order appends
    // instead of shifting all members after each one, which is quadratic.
    // Keys holding bytes that are not UTF-8 (lone surrogates) are written as
    // \udcXX escapes and read back as the same keys.
    QList<QString> keys = ratings.keys();
    std::sort(keys.begin(), keys.end());
    QJsonObject object;
    for (const QString& key : keys)
        object.insert(key, ratings.value(key));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Holds the advisory lock that serialises read-merge-write among processes.
class FileLock {
public:
    explicit FileLock(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

RatingsFile::RatingsFile(const QString& path, Range range)
    : m_path(path)
    , m_range(range)
{
}

std::optional<RatingsFile::Stamp> RatingsFile::stampOf(const QByteArray& nativePath)
{
    struct stat info {};
    if (::stat(nativePath.constData(), &info) != 0)
        return std::nullopt;
    return Stamp{info.st_ino, info.st_size, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<QHash<QString, int>> RatingsFile::read(bool& unreadable) const
{
    QFile file;
    if (!NativeFile::openForReading(file, m_path)) {
        unreadable = errno != ENOENT;
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    std::optional<QHash<QString, int>> ratings = file.error() == QFileDevice::NoError ? decode(bytes, m_range) : std::nullopt;
    unreadable = !ratings;
    return ratings;
}

QHash<QString, int> RatingsFile::load()
{
    const QByteArray native = FilePath::toNative(m_path);
    const std::optional<Stamp> stamp = stampOf(native);
    std::optional<QHash<QString, int>> ratings = read(m_unreadable);
    if (ratings) {
        m_lastSeen = stamp;
        m_lastContents = *ratings;
        // A copy of its own: the caller's first change must not pay for one.
        m_lastContents.detach();
    }
    return ratings.value_or(QHash<QString, int>());
}

RatingsFile::SaveResult RatingsFile::save(const Changes& changes, const std::function<QHash<QString, int>()>& known)
{
    const QByteArray native = FilePath::toNative(m_path);
    // Usually exists already; a failure shows in the lock or the write below.
    QDir().mkpath(FilePath::folderOf(m_path));
    const FileLock lock(native + ".lock");
    if (!lock.isHeld())
        return {};

    QHash<QString, int> ratings;
    bool others = false;
    const std::optional<Stamp> stamp = stampOf(native);
    if (stamp && stamp == m_lastSeen) {
        ratings = m_lastContents; // nobody else wrote since
    } else if (!stamp) {
        ratings = known(); // missing: what this process holds is all there is
        m_unreadable = false;
    } else if (std::optional<QHash<QString, int>> onDisk = read(m_unreadable)) {
        ratings = std::move(*onDisk);
        others = true;
    } else {
        if (!moveAsideUnreadable())
            return {};
        ratings = known();
    }
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
        if (change.value() != 0)
            ratings.insert(change.key(), std::clamp(change.value(), m_range.lowest, m_range.highest));
        else
            ratings.remove(change.key());
    }
    if (!AtomicFile::write(m_path, encode(ratings)))
        return {};
    m_lastSeen = stampOf(native);
    m_lastContents = ratings;
    return {true, others ? std::optional(ratings) : std::nullopt};
}

bool RatingsFile::moveAsideUnreadable()
{
    // Milliseconds, so two corrupt files in one second do not collide.
    const QString aside = m_path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    const QByteArray native = FilePath::toNative(m_path);
    if (::access(native.constData(), F_OK) == 0
        && ::rename(native.constData(), FilePath::toNative(aside).constData()) != 0)
        return false;
    m_unreadable = false;
    return true;
}

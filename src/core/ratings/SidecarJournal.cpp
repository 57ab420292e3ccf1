/*
 * Keeps, for each process, a journal of sidecar updates on disk, so a crash loses none. A process
 * creates its own "journal-" file, holds an exclusive flock on it for its life, and appends
 * entries that are synced before append returns. A journal whose lock is free belongs to a process
 * that ended. claimOrphans takes it over, locks it and decodes it. The returned Orphan keeps that
 * lock until it is destroyed, and remove() deletes the file once its entries are handled.
 */
#include "SidecarJournal.h"

#include "platform/FileDescriptor.h"
#include "platform/FilePath.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// claimOrphans looks only at names with this prefix, so a journal still named ".new-…" is never
// claimed.
const QByteArray journalPrefix = "journal-";

// One line per entry: the stars, a space, the image path's exact bytes
// percent-encoded (so any byte, a line feed included, survives).
QByteArray encode(const QList<SidecarJournal::Entry>& entries)
{
    // Stars 3 and path "/a b" give the line "3 /a%20b"; '/' stays unescaped.
    QByteArray bytes;
    for (const SidecarJournal::Entry& entry : entries)
        bytes += QByteArray::number(entry.stars) + ' ' + FilePath::toNative(entry.imagePath).toPercentEncoding("/") + '\n';
    return bytes;
}

// A line is skipped when it has no space or nothing after it, or stars outside 0...5. The empty
// piece after the last line feed is skipped too.
QList<SidecarJournal::Entry> decode(const QByteArray& bytes)
{
    QList<SidecarJournal::Entry> entries;
    // A last line without its line feed was cut by a crash before it was flushed.
    const QByteArray complete = bytes.left(bytes.lastIndexOf('\n') + 1);
    for (const QByteArray& line : complete.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        bool valid = false;
        const int stars = line.left(space).toInt(&valid);
        if (space < 1 || !valid || stars < 0 || stars > 5 || space + 1 >= line.size())
            continue;
        entries.append({FilePath::fromNative(QByteArray::fromPercentEncoding(line.mid(space + 1))), stars});
    }
    return entries;
}

} // namespace

SidecarJournal::Orphan::Orphan(int fd, QString path, QList<Entry> entries)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_entries(std::move(entries))
{
}

// The moved-from Orphan gets -1, so only one of them closes the descriptor and releases the lock.
SidecarJournal::Orphan::Orphan(Orphan&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_entries(std::move(other.m_entries))
{
}

SidecarJournal::Orphan::~Orphan()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The descriptor stays open and locked. A claimer that opened the file before the unlink sees
// st_nlink 0 and skips it.
void SidecarJournal::Orphan::remove()
{
    ::unlink(FilePath::toNative(m_path).constData());
}

SidecarJournal::SidecarJournal(const QString& folder)
{
    QDir().mkpath(folder);
    // Made under a name claimers ignore, locked, and only then given its
    // journal name: no other start can take a new journal for an orphan.
    QByteArray name = FilePath::toNative(folder) + "/.new-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    // mkostemp replaced the six X's, so the journal keeps the same random suffix.
    const QByteArray journalName = FilePath::toNative(folder) + '/' + journalPrefix + name.right(6);
    // The lock comes before the rename, so the journal name never appears unlocked while this
    // process lives.
    if (::flock(fd, LOCK_EX) != 0 || ::rename(name.constData(), journalName.constData()) != 0) {
        ::unlink(name.constData());
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_path = FilePath::fromNative(journalName);
}

SidecarJournal::~SidecarJournal()
{
    if (m_fd < 0)
        return;
    // A journal holding entries stays on disk, unlocked once closed, for the next start to claim.
    if (m_size == 0)
        ::unlink(FilePath::toNative(m_path).constData());
    ::close(m_fd);
}

bool SidecarJournal::append(const QList<Entry>& entries)
{
    if (m_fd < 0 || entries.isEmpty())
        return m_fd >= 0;
    const QByteArray bytes = encode(entries);
    // The write goes to offset m_size, not the file's end. A size of -1, left by a failed
    // cut-back, makes lseek fail, so appends report false until clear() truncates to 0.
    if (::lseek(m_fd, m_size, SEEK_SET) < 0 || !FileDescriptor::writeAll(m_fd, bytes) || ::fdatasync(m_fd) != 0) {
        // Whatever was half written is cut off again.
        if (::ftruncate(m_fd, m_size) != 0)
            m_size = -1;
        return false;
    }
    m_size += bytes.size();
    return true;
}

void SidecarJournal::clear()
{
    // The file stays and stays locked; only its contents go.
    if (m_fd >= 0 && m_size != 0 && ::ftruncate(m_fd, 0) == 0)
        m_size = 0;
}

std::vector<SidecarJournal::Orphan> SidecarJournal::claimOrphans(const QString& folder)
{
    const QByteArray nativeFolder = FilePath::toNative(folder);
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir)
        return {};
    struct Found {
        QByteArray path;
        qint64 modified;
    };
    QList<Found> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(journalPrefix))
            continue;
        const QByteArray path = nativeFolder + '/' + name;
        struct stat info {};
        // Links and special files are skipped here, and O_NOFOLLOW below covers a swap in between.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            found.append({path, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    // Oldest first, so older journals' entries come before newer ones.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified < b.modified; });

    std::vector<Orphan> orphans;
    for (const Found& candidate : found) {
        const int fd = ::open(candidate.path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat info {};
        // Held: its process lives. Unlinked meanwhile: another start took it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        QFile file;
        // DontCloseHandle leaves the descriptor, and with it the lock, to the Orphan. A journal
        // that cannot be read is still claimed, with no entries.
        const QByteArray bytes = file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ? file.readAll() : QByteArray();
        orphans.push_back(Orphan(fd, FilePath::fromNative(candidate.path), decode(bytes)));
    }
    return orphans;
}

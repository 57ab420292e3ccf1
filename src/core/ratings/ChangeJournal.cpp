/*
 * Keeps an append-only, line-based log of rating and label changes, one file per process. encode
 * turns entries into lines, append writes them at the tracked end offset, and replace swaps in a
 * freshly written file under the same name. Each new journal is created under a hidden temporary
 * name and locked with flock before it is renamed to its journal name; the lock lasts as long as
 * the descriptor stays open. claimOrphans scans the folder for journals whose lock it can take,
 * reads each one through decode and Coalescer, and returns them as Orphan objects that keep the
 * descriptor, and so the lock, until they are destroyed.
 */
#include "ChangeJournal.h"

#include "platform/FileDescriptor.h"
#include "platform/FilePath.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only names with this prefix are treated as journals; the temporary ".new-" names never match, so
// a half-made file is never claimed.
const QByteArray journalPrefix = "journal-";

// Bytes per read() in decode (1048576), so reading memory does not grow with the file.
constexpr qint64 readBlock = 1 << 20;

// Marks a label's line; a rating's has no mark, as before labels existed.
constexpr char labelMark = 'L';

// One line per entry: the value (after the label mark for a label), a space,
// the path's exact bytes percent-encoded (so any byte, a line feed included, survives).
QByteArray encode(const QList<ChangeJournal::Entry>& entries)
{
    QByteArray bytes;
    for (const ChangeJournal::Entry& entry : entries) {
        if (entry.field == ChangeJournal::Field::label)
            bytes += labelMark;
        // Example: label 3 on "/a b" becomes "L3 /a%20b" plus a line feed. '/' stays literal while
        // spaces and line feeds are encoded, so each line holds exactly one raw space and one line
        // feed.
        bytes += QByteArray::number(entry.value) + ' ' + FilePath::toNative(entry.path).toPercentEncoding("/") + '\n';
    }
    return bytes;
}

// Keeps the last change of each target at the place it was made.
class Coalescer {
public:
    void add(QByteArrayView line)
    {
        const qsizetype space = line.indexOf(' ');
        // A line needs a value before the space and a path after it; a line lacking either is
        // skipped.
        if (space < 1 || space + 1 >= line.size())
            return;
        QByteArrayView number = line.first(space);
        const bool label = number.startsWith(labelMark);
        if (label)
            number = number.sliced(1);
        bool valid = false;
        const int value = number.toInt(&valid);
        // Ratings accept -1 to 5 and labels 0 to 5; a value that is not an integer or is out of
        // range drops only its own line. Example: "L-1 x" and "6 x" are both skipped.
        if (!valid || value < (label ? 0 : -1) || value > 5)
            return;
        const QString path = FilePath::fromNative(QByteArray::fromPercentEncoding(line.sliced(space + 1).toByteArray()));
        const ChangeJournal::Entry entry{path, value, label ? ChangeJournal::Field::label : ChangeJournal::Field::rating};
        // An earlier change of the same target is blanked rather than removed, so the indices in
        // m_at stay valid. Example: "3 /a", "2 /b", "5 /a" leave "2 /b" followed by "5 /a".
        if (const auto earlier = m_at.constFind(entry.target()); earlier != m_at.constEnd())
            m_entries[*earlier].path.clear();
        m_at.insert(entry.target(), m_entries.size());
        m_entries.append(entry);
    }
    QList<ChangeJournal::Entry> entries() const
    {
        QList<ChangeJournal::Entry> live;
        // m_at holds exactly one index per target, so its size is the count of live entries.
        live.reserve(m_at.size());
        for (const ChangeJournal::Entry& entry : m_entries)
            if (!entry.path.isEmpty())
                live.append(entry);
        return live;
    }

private:
    // Every accepted line in file order, with superseded ones holding an empty path; m_at maps
    // each target to the index of its latest line.
    QList<ChangeJournal::Entry> m_entries;
    QHash<ChangeJournal::Target, qsizetype> m_at;
};

QList<ChangeJournal::Entry> decode(int fd)
{
    Coalescer entries;
    QByteArray buffer;
    QByteArray block(readBlock, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        // An interrupted read is retried; any other error ends reading like the end of the file,
        // keeping what was decoded so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a last line without its line feed was cut by a crash: dropped
        buffer.append(block.constData(), n);
        qsizetype start = 0;
        // Each complete line goes to the coalescer; the unfinished tail after the last line feed
        // moves to the front of the buffer and is completed by the next block.
        for (qsizetype end; (end = buffer.indexOf('\n', start)) >= 0; start = end + 1)
            entries.add(QByteArrayView(buffer).sliced(start, end - start));
        buffer.remove(0, start);
    }
    return entries.entries();
}

// A new journal, made under a name claimers ignore and locked before it gets a
// journal's name: no other start can take it for an orphan.
UniqueFd createLocked(const QByteArray& folder, QByteArray& name)
{
    name = folder + "/.new-XXXXXX";
    // mkostemp fills in the six X characters in place and opens the file with close-on-exec. If
    // locking fails the file is unlinked, so no unowned ".new-" file stays behind.
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.isValid() && ::flock(fd.get(), LOCK_EX) != 0) {
        ::unlink(name.constData());
        fd.reset();
    }
    return fd;
}

} // namespace

ChangeJournal::Orphan::Orphan(int fd, QString path, QList<Entry> entries)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_entries(std::move(entries))
{
}

ChangeJournal::Orphan::Orphan(Orphan&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_entries(std::move(other.m_entries))
{
}

ChangeJournal::Orphan::~Orphan()
{
    // Closing drops the lock: an orphan destroyed without remove() can be claimed again by the
    // next start.
    if (m_fd >= 0)
        ::close(m_fd);
}

// Only unlinks; the descriptor and its lock stay until destruction.
void ChangeJournal::Orphan::remove()
{
    ::unlink(FilePath::toNative(m_path).constData());
}

ChangeJournal::ChangeJournal(const QString& folder)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray nativeFolder = FilePath::toNative(folder);
    QByteArray name;
    UniqueFd fd = createLocked(nativeFolder, name);
    if (!fd.isValid())
        return;
    // Reuses mkostemp's six characters, so ".new-" plus suffix becomes "journal-" plus the same
    // suffix in the same folder.
    const QByteArray journalName = nativeFolder + '/' + journalPrefix + name.right(6);
    // The rename keeps the open descriptor and its lock. On failure m_fd stays -1, and every later
    // append, sync and replace returns false.
    if (::rename(name.constData(), journalName.constData()) != 0) {
        ::unlink(name.constData());
        return;
    }
    m_fd = fd.release();
    m_path = FilePath::fromNative(journalName);
}

ChangeJournal::~ChangeJournal()
{
    if (m_fd < 0)
        return;
    // Only a journal with nothing recorded since it was last emptied is deleted; any other stays
    // on disk, unlocked once closed, for claimOrphans.
    if (m_size == 0)
        ::unlink(FilePath::toNative(m_path).constData());
    ::close(m_fd);
}

bool ChangeJournal::append(const QList<Entry>& entries)
{
    // An empty list writes nothing and succeeds whenever the journal is open.
    if (m_fd < 0 || entries.isEmpty())
        return m_fd >= 0;
    const QByteArray bytes = encode(entries);
    // Writing at m_size puts each batch right after the last complete one. m_size -1 marks a
    // length no longer known, and every later append fails.
    if (m_size < 0 || ::lseek(m_fd, m_size, SEEK_SET) < 0 || !FileDescriptor::writeAll(m_fd, bytes)) {
        // Whatever was half written is cut off again.
        if (m_size < 0 || ::ftruncate(m_fd, m_size) != 0)
            m_size = -1;
        return false;
    }
    m_size += bytes.size();
    return true;
}

bool ChangeJournal::sync() { return m_fd >= 0 && ::fdatasync(m_fd) == 0; }

bool ChangeJournal::replace(const QList<Entry>& entries)
{
    if (m_fd < 0)
        return false;
    if (entries.isEmpty()) {
        // Emptying truncates the same file, with no new file or rename; an already empty journal
        // succeeds at once.
        if (m_size == 0 || ::ftruncate(m_fd, 0) != 0)
            return m_size == 0;
        m_size = 0;
        return true;
    }
    QByteArray name;
    UniqueFd fd = createLocked(FilePath::toNative(m_folder), name);
    const QByteArray bytes = encode(entries);
    // The new file is locked, written and flushed before the rename, so the journal's name always
    // points to a complete file, old or new.
    if (!fd.isValid() || !FileDescriptor::writeAll(fd.get(), bytes) || ::fdatasync(fd.get()) != 0
        || ::rename(name.constData(), FilePath::toNative(m_path).constData()) != 0) {
        if (fd.isValid())
            ::unlink(name.constData());
        return false;
    }
    // The old journal's lock goes with its descriptor; its name is the new one's.
    ::close(std::exchange(m_fd, fd.release()));
    m_size = bytes.size();
    return true;
}

std::vector<ChangeJournal::Orphan> ChangeJournal::claimOrphans(const QString& folder)
{
    const QByteArray nativeFolder = FilePath::toNative(folder);
    // A missing or unreadable folder yields no orphans.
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
        // lstat does not follow links, so only regular files count, not links named like journals.
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            found.append({path, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    // Nanosecond modification times, ascending, so the oldest journal comes first. Example: 2 s
    // and 5 ns give 2000000005.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified < b.modified; });

    std::vector<Orphan> orphans;
    for (const Found& candidate : found) {
        // O_NOFOLLOW refuses a link put in place after the scan; O_NONBLOCK keeps the open from
        // waiting on a special file.
        const int fd = ::open(candidate.path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        // Held: its process lives. Unlinked or replaced meanwhile: another start took it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0
            || !S_ISREG(info.st_mode)) {
            ::close(fd);
            continue;
        }
        // The descriptor and its lock move into the Orphan; decode reads from the start of the
        // freshly opened file.
        orphans.push_back(Orphan(fd, FilePath::fromNative(candidate.path), decode(fd)));
    }
    return orphans;
}

#include "AtomicFile.h"

#include "FileDescriptor.h"
#include "FilePath.h"

#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

constexpr int maxLinkHops = 40; // as many as the kernel follows before ELOOP
constexpr int maxNameAttempts = 100;
// Up to this many staged files, each is flushed on its own instead of the file system.
constexpr std::size_t fewFiles = 16;

// The file a write to `path` replaces. Links are followed, so a linked sidecar
// is rewritten where it lives and the link stays. Empty for a loop of links.
QString resolvedTarget(QString path)
{
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        char link[PATH_MAX];
        const ssize_t size = ::readlink(FilePath::toNative(path).constData(), link, sizeof link);
        if (size < 0)
            return path; // not a link, or nothing there yet
        if (size == sizeof link)
            return {};
        const QString next = FilePath::fromNative(QByteArrayView(link, size));
        path = next.startsWith(QLatin1Char('/')) ? next : FilePath::folderOf(path) + QLatin1Char('/') + next;
    }
    return {};
}

// A rename lives in the folder's entry table: flush that as well, or a crash
// soon after may bring back the old file. A failure here cannot undo the
// rename any more, so it is not reported.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// New contents written beside their target. Removed again when destroyed,
// unless they have taken the target's name.
class Temporary {
public:
    // Unnamed (O_TMPFILE) leaves nothing behind even after a crash, but stays
    // open until it is named; a batch closes its files right after writing.
    enum Kind { Unnamed, Named };

    explicit Temporary(const QString& target)
        : m_target(FilePath::toNative(target))
        , m_folder(FilePath::toNative(FilePath::folderOf(target)))
    {
    }
    Temporary(Temporary&& other) noexcept
        : m_target(std::move(other.m_target))
        , m_folder(std::move(other.m_folder))
        , m_fd(std::exchange(other.m_fd, -1))
        , m_name(std::exchange(other.m_name, {}))
    {
    }
    Temporary& operator=(Temporary&&) = delete;
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    const QByteArray& folder() const { return m_folder; }

    // Creates the file with the target's permission bits and writes all of `bytes`.
    bool write(const QByteArray& bytes, Kind kind)
    {
        struct stat target;
        const bool replacing = ::stat(m_target.constData(), &target) == 0;
        if (kind == Unnamed)
            m_fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd < 0 && !createNamed())
            return false;
        // Best effort: FAT memory cards refuse permission bits they cannot store.
        if (replacing)
            ::fchmod(m_fd, target.st_mode & 07777);
        return FileDescriptor::writeAll(m_fd, bytes);
    }

    // Flushes the data to disk; after close() through the file's name.
    bool sync() const
    {
        if (m_fd >= 0)
            return ::fdatasync(m_fd) == 0;
        const int fd = ::open(m_name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fdatasync(fd) == 0;
        ::close(fd);
        return synced;
    }

    // Names an unnamed file, then closes it. Checked: some file systems report
    // a failed write only here.
    bool close()
    {
        if (m_name.isEmpty() && !link())
            return false;
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

    // Takes the target's name; nothing is left to remove afterwards.
    bool replaceTarget()
    {
        if (::rename(m_name.constData(), m_target.constData()) != 0)
            return false;
        m_name.clear();
        return true;
    }

private:
    // ".<target's name>.XXXXXX": hidden, and a leftover tells whose it was.
    QByteArray candidateName() const
    {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QByteArray name = m_folder + "/." + m_target.sliced(m_target.lastIndexOf('/') + 1) + '.';
        for (int i = 0; i < 6; ++i)
            name += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
        return name;
    }

    // Calls `place` with fresh names until one is not taken yet.
    template <typename Place>
    bool placeAtFreshName(Place place)
    {
        for (int attempt = 0; attempt < maxNameAttempts; ++attempt) {
            QByteArray name = candidateName();
            if (place(name)) {
                m_name = std::move(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool createNamed()
    {
        return placeAtFreshName([this](const QByteArray& name) {
            m_fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            return m_fd >= 0;
        });
    }

    bool link()
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        return placeAtFreshName([&self](const QByteArray& name) {
            return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
        });
    }

    QByteArray m_target;
    QByteArray m_folder;
    int m_fd = -1;
    QByteArray m_name;
};

} // namespace

bool write(const QString& path, const QByteArray& bytes)
{
    const QString target = resolvedTarget(path);
    if (target.isEmpty())
        return false;
    Temporary temporary(target);
    if (!temporary.write(bytes, Temporary::Unnamed) || !temporary.sync() || !temporary.close()
        || !temporary.replaceTarget())
        return false;
    syncFolder(temporary.folder());
    return true;
}

struct Batch::Staged {
    QString path;
    quint64 fileSystem;
    Temporary temporary;
};

Batch::Batch() = default;

Batch::~Batch()
{
    closeFileSystems();
}

void Batch::closeFileSystems()
{
    for (const int fd : std::as_const(m_fileSystems))
        ::close(fd);
    m_fileSystems.clear();
}

bool Batch::stage(const QString& path, const QByteArray& bytes)
{
    const QString target = resolvedTarget(path);
    if (target.isEmpty())
        return false;
    Temporary temporary(target);
    struct stat folder;
    if (::stat(temporary.folder().constData(), &folder) != 0)
        return false;
    if (!m_fileSystems.contains(folder.st_dev)) {
        const int fd = ::open(temporary.folder().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        m_fileSystems.insert(folder.st_dev, fd);
    }
    // Closed right away: a batch may hold more files than a process may keep open.
    if (!temporary.write(bytes, Temporary::Named) || !temporary.close())
        return false;
    m_staged.push_back({path, folder.st_dev, std::move(temporary)});
    return true;
}

QStringList Batch::commit(const std::function<void(const QString&)>& beforeReplacing)
{
    // A few files are flushed one by one: a whole file system's flush would
    // also wait for whatever else is being written to that disk.
    QSet<quint64> synced;
    if (m_staged.size() > fewFiles) {
        for (auto it = m_fileSystems.cbegin(); it != m_fileSystems.cend(); ++it)
            if (::syncfs(it.value()) == 0)
                synced.insert(it.key());
    }
    QStringList replaced;
    QSet<QByteArray> folders;
    for (Staged& staged : m_staged) {
        // Flushed one by one, or after a file system reported an error: each
        // file tells whether the failure was its own.
        if (!synced.contains(staged.fileSystem) && !staged.temporary.sync())
            continue;
        if (beforeReplacing)
            beforeReplacing(staged.path);
        if (staged.temporary.replaceTarget()) {
            replaced.append(staged.path);
            folders.insert(staged.temporary.folder());
        }
    }
    for (const QByteArray& folder : std::as_const(folders))
        syncFolder(folder);
    m_staged.clear();
    closeFileSystems();
    return replaced;
}

} // namespace AtomicFile

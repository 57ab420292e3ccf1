#include "Trash.h"

#include "fileops/FileNameLimit.h"
#include "platform/FileDescriptor.h"
#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maxNameAttempts = 10000;
constexpr char recordSuffix[] = ".trashinfo";
constexpr qsizetype maxEntryNameBytes = NAME_MAX - qsizetype(sizeof recordSuffix - 1);
// Far more than a record of the longest path needs.
constexpr qint64 maxRecordBytes = 64 * 1024;

// A trash folder and how its records name the original place.
struct TrashFolder {
    QByteArray path;
    // Records of a trash at the top of a mount hold paths relative to it, so
    // that the card can be restored on another computer; the home trash holds
    // absolute paths (an empty prefix).
    QByteArray topDirectory;
};

std::optional<struct stat> statusOf(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A folder we made, or found made and ours: not a link, so no one can divert
// our files through it.
bool ensureFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const std::optional<struct stat> info = statusOf(path);
    return info && S_ISDIR(info->st_mode) && info->st_uid == ::getuid();
}

bool ensureTrashFolder(const QByteArray& path)
{
    return ensureFolder(path) && ensureFolder(path + "/files") && ensureFolder(path + "/info");
}

// Made on first use, as the desktop's own trash may not exist yet.
QByteArray homeTrashPath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.startsWith(QLatin1Char('/')))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QDir().mkpath(dataHome);
    return FilePath::toNative(dataHome) + "/Trash";
}

// The top of the mount holding `path`: the last folder on the way up that is
// still on the same device.
QByteArray mountTopOf(const QByteArray& path, dev_t device)
{
    QByteArray top = path;
    while (top.size() > 1) {
        const qsizetype slash = top.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? top.left(slash) : QByteArray("/");
        const std::optional<struct stat> info = statusOf(parent);
        if (!info || info->st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// "$top/.Trash/$uid" when an administrator made "$top/.Trash" for everyone
// (a real folder with the sticky bit), else our own "$top/.Trash-$uid".
std::optional<TrashFolder> topTrashFor(const QByteArray& top)
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray base = top == "/" ? QByteArray() : top;
    const std::optional<struct stat> shared = statusOf(base + "/.Trash");
    if (shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX) && ensureTrashFolder(base + "/.Trash/" + uid))
        return TrashFolder{base + "/.Trash/" + uid, top};
    if (ensureTrashFolder(base + "/.Trash-" + uid))
        return TrashFolder{base + "/.Trash-" + uid, top};
    return std::nullopt;
}

std::optional<TrashFolder> trashFor(const QByteArray& path, dev_t device)
{
    const QByteArray home = homeTrashPath();
    if (ensureTrashFolder(home)) {
        const std::optional<struct stat> info = statusOf(home);
        if (info && info->st_dev == device)
            return TrashFolder{home, {}};
    }
    return topTrashFor(mountTopOf(path, device));
}

QByteArray recordFor(const QByteArray& path, const TrashFolder& trash)
{
    const QByteArray original = trash.topDirectory.isEmpty()
        ? path
        : path.sliced(trash.topDirectory == "/" ? 1 : trash.topDirectory.size() + 1);
    return "[Trash Info]\nPath=" + original.toPercentEncoding("/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
}

// The entry's name is ours since its record was made; a file system that
// cannot refuse to replace may then rename plainly.
bool renameToEntry(const QByteArray& path, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (statusOf(target)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(path.constData(), target.constData()) == 0;
}

// "name", then "name.2", "name.3", ...: the record is made first, with
// O_EXCL, so two programs trashing the same name never share an entry. A
// name too long for its record's file name is shortened, for the entry too,
// as the two must pair; the record's Path keeps the whole name, and putting
// the file back takes it from there.
std::optional<Trash::TrashedFile> moveInto(const QByteArray& path, const TrashFolder& trash)
{
    const QByteArray name = path.sliced(path.lastIndexOf('/') + 1);
    const QByteArray record = recordFor(path, trash);
    for (int n = 1; n <= maxNameAttempts; ++n) {
        const QByteArray entry = FileNameLimit::fitted(name, n == 1 ? QByteArray() : '.' + QByteArray::number(n),
                                                       maxEntryNameBytes);
        const QByteArray info = trash.path + "/info/" + entry + recordSuffix;
        const int fd = ::open(info.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::nullopt;
        const bool written = FileDescriptor::writeAll(fd, record);
        if (::close(fd) == 0 && written) {
            const QByteArray target = trash.path + "/files/" + entry;
            if (renameToEntry(path, target))
                return Trash::TrashedFile{FilePath::fromNative(path), FilePath::fromNative(target),
                                          FilePath::fromNative(info)};
            if (errno == EEXIST) {
                ::unlink(info.constData());
                continue;
            }
        }
        // The file stays where it is; only our own record goes.
        ::unlink(info.constData());
        return std::nullopt;
    }
    return std::nullopt;
}

// The top of the mount a trash folder serves ("$top/.Trash-$uid" or
// "$top/.Trash/$uid"), which relative paths in its records start from.
QByteArray topDirectoryOf(const QByteArray& trash)
{
    const QByteArray parent = trash.left(trash.lastIndexOf('/'));
    const QByteArray top = parent.endsWith("/.Trash") ? parent.chopped(7) : parent;
    return top.isEmpty() ? QByteArray("/") : top;
}

// The absolute path a record names, or nothing when it is not a record.
std::optional<QByteArray> originalIn(const QString& record, const QByteArray& trash)
{
    QFile file;
    if (!NativeFile::openForReading(file, record))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(maxRecordBytes).split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "[Trash Info]")
        return std::nullopt;
    for (const QByteArray& line : lines) {
        if (!line.startsWith("Path="))
            continue;
        const QByteArray path = QByteArray::fromPercentEncoding(line.sliced(5).trimmed());
        if (path.startsWith('/'))
            return path;
        const QByteArray top = topDirectoryOf(trash);
        return (top == "/" ? QByteArray() : top) + '/' + path;
    }
    return std::nullopt;
}

} // namespace

namespace Trash {

std::optional<TrashedFile> moveToTrash(const QString& path)
{
    // Folders resolved, so that the mount is found and the record names the
    // real place; the last component stays, so a link goes, not its target.
    const QString absolute = FilePath::absolute(path);
    const QByteArray native = FilePath::toNative(FilePath::canonical(FilePath::folderOf(absolute)) + QLatin1Char('/')
                                                 + FilePath::fileNameOf(absolute));
    const std::optional<struct stat> info = statusOf(native);
    if (!info)
        return std::nullopt;
    const std::optional<TrashFolder> trash = trashFor(native, info->st_dev);
    return trash ? moveInto(native, *trash) : std::nullopt;
}

PutBackResult putBack(const TrashedFile& file, NoReplaceRename::Way firstWay)
{
    const QByteArray original = FilePath::toNative(file.originalPath);
    const QByteArray entry = FilePath::toNative(file.entryPath);
    const QByteArray trash = FilePath::toNative(FilePath::folderOf(FilePath::folderOf(file.entryPath)));
    if (!statusOf(entry) || originalIn(file.infoPath, trash) != original)
        return {PutBackResult::notInTrash};
    struct stat folder {};
    if (::stat(FilePath::toNative(FilePath::folderOf(file.originalPath)).constData(), &folder) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PutBackResult{PutBackResult::folderGone}
                                                   : PutBackResult{PutBackResult::failed, errno};
    if (!S_ISDIR(folder.st_mode))
        return {PutBackResult::folderGone};
    if (!NoReplaceRename::rename(entry, original, firstWay))
        return errno == EEXIST ? PutBackResult{PutBackResult::nameTaken} : PutBackResult{PutBackResult::failed, errno};
    ::unlink(FilePath::toNative(file.infoPath).constData());
    return {PutBackResult::restored};
}

} // namespace Trash

/*
 * Reads a folder's entries through a directory stream, keeps visible real subfolders that are not
 * .app packages, and returns their full paths sorted by precomputed collation keys.
 */
#include "Subdirectories.h"

#include "library/FileNameCollation.h"
#include "platform/FilePath.h"

#include <QList>

#include <algorithm>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Subdirectories {
namespace {

// The size must exceed four, so a folder named just ".app" is kept; the suffix match ignores case,
// so "Photos.APP" is a package.
bool isPackage(const QByteArray& name) { return name.size() > 4 && name.right(4).toLower() == ".app"; }

// Only real folders: a link is not followed, so a link to an ancestor cannot
// make the tree endless.
bool isFolder(int dirFd, const dirent* entry)
{
    // When d_type is filled no stat is needed; a link reports DT_LNK, not DT_DIR, so it is dropped
    // here as well.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat info {};
    return ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

QStringList of(const QString& folder)
{
    const int fd = ::open(FilePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return {};
    }
    // A trailing slash is not doubled: "/" gives "/Photos", not "//Photos".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // "." and ".." start with a dot, so the hidden-name test drops them too.
        if (name.startsWith('.') || isPackage(name) || !isFolder(::dirfd(dir), entry))
            continue;
        names.append(FilePath::fromNative(name));
    }
    ::closedir(dir);

    QList<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QString& name : names)
        keys.append(FileNameCollation::sortKey(name));
    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting indices lets each key be built once; stable_sort keeps readdir order for names whose
    // keys compare equal.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });

    QStringList paths;
    paths.reserve(names.size());
    for (qsizetype index : order)
        paths.append(prefix + names[index]);
    return paths;
}

} // namespace Subdirectories

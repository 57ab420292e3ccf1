#include "NoReplaceRename.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the name `to` with O_EXCL (or mkdir, for a folder: rename() puts a
// folder only over an empty folder). False when nothing was made; else
// `identity` tells what was made there, when that could be learnt.
bool reserve(const QByteArray& to, bool folder, std::optional<struct stat>& identity)
{
    struct stat info {};
    if (folder) {
        if (::mkdir(to.constData(), 0700) != 0)
            return false;
        if (::lstat(to.constData(), &info) == 0)
            identity = info;
        return true;
    }
    const int fd = ::open(to.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::fstat(fd, &info) == 0)
        identity = info;
    ::close(fd); // before the rename: FUSE keeps a replaced file that is open
    return true;
}

// Without either of the other ways: the name is first reserved, then `from`
// is renamed over that reservation, once the name is seen to hold it still.
// A name someone else took counts as taken.
bool renameOverReservation(const QByteArray& from, const QByteArray& to)
{
    struct stat source {};
    if (::lstat(from.constData(), &source) != 0)
        return false;
    const bool folder = S_ISDIR(source.st_mode);
    std::optional<struct stat> reserved;
    if (!reserve(to, folder, reserved))
        return false;
    const auto stillOurs = [&] {
        struct stat there {};
        return reserved && ::lstat(to.constData(), &there) == 0 && there.st_dev == reserved->st_dev
            && there.st_ino == reserved->st_ino;
    };
    if (!stillOurs()) {
        errno = EEXIST;
        return false;
    }
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    const int error = errno;
    if (stillOurs())
        folder ? ::rmdir(to.constData()) : ::unlink(to.constData());
    errno = error;
    return false;
}

} // namespace

namespace NoReplaceRename {

bool rename(const QByteArray& from, const QByteArray& to, Way firstWay)
{
    if (firstWay <= Way::renameNoReplace) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
    }
    if (firstWay <= Way::hardLink) {
        // A link never replaces either; then the old name goes. Folders
        // cannot be linked (EPERM) and go on to the reservation.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP)
            return false;
    }
    return renameOverReservation(from, to);
}

} // namespace NoReplaceRename

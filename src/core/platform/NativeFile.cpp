#include "NativeFile.h"

#include "FilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NativeFile {
namespace {

bool adopt(QFile& file, int fd, QIODevice::OpenMode mode)
{
    if (fd < 0)
        return false;
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace

bool openForReading(QFile& file, QStringView path)
{
    // O_NONBLOCK: a FIFO under an image's name would otherwise wait for a
    // writer forever; only regular files are read, and those never block.
    const int fd = ::open(FilePath::toNative(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0
        && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, O_RDONLY) != 0)) {
        ::close(fd);
        errno = EISDIR; // not ENOENT: something is there, just not a file to read
        return false;
    }
    return adopt(file, fd, QIODevice::ReadOnly);
}

bool openForWriting(QFile& file, QStringView path)
{
    const int fd = ::open(FilePath::toNative(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return adopt(file, fd, QIODevice::WriteOnly);
}

} // namespace NativeFile

#include "FileCopy.h"

#include "platform/FileDescriptor.h"
#include "platform/NativeFile.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t chunkSize = 1 << 20;

// The kernel copies without a trip through user space, sharing blocks where
// the file system can; it refuses some pairs of file systems and files.
// Returns -1 on an error, 0 when the kernel will not do it, 1 when done.
int copyInKernel(int from, int to, off_t size)
{
    off_t copied = 0;
    while (copied < size) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t(size - copied), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return 0;
        if (n < 0)
            return -1;
        if (n == 0)
            break; // the source shrank meanwhile: copy what there is
        copied += n;
    }
    return 1;
}

bool copyThroughBuffer(int from, int to)
{
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), chunkSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!FileDescriptor::writeAll(to, QByteArrayView(buffer.constData(), n)))
            return false;
    }
}

} // namespace

namespace FileCopy {

std::unique_ptr<StagedFile> copy(const QString& source, const QString& folder)
{
    // Regular files only, opened without waiting: a FIFO put under an image's
    // name would otherwise hold the export in open() for good.
    QFile file;
    struct stat info {};
    if (!NativeFile::openForReading(file, source) || ::fstat(file.handle(), &info) != 0)
        return nullptr;
    const int from = file.handle();
    auto staged = std::make_unique<StagedFile>(folder);
    if (!staged->isValid())
        return nullptr;
    const int to = staged->descriptor();
    const int inKernel = copyInKernel(from, to, info.st_size);
    if (inKernel < 0 || (inKernel == 0 && !copyThroughBuffer(from, to)))
        return nullptr;
    // Best effort: FAT memory cards keep neither all permission bits nor every time.
    ::fchmod(to, info.st_mode & 07777);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(to, times);
    return staged;
}

} // namespace FileCopy

/*
 * Asks statx() about a path by its exact bytes and turns the type, size and modification time into
 * a FileStatus; isDirectoryAt() is a yes/no over of().
 */
#include "FileStatus.h"

#include "FilePath.h"

#include <fcntl.h>
#include <sys/stat.h>

std::optional<FileStatus> FileStatus::of(QStringView path)
{
    struct statx info {};
    // AT_NO_AUTOMOUNT keeps the lookup from mounting anything; any failure, missing file or no
    // permission alike, gives nullopt.
    if (::statx(AT_FDCWD, FilePath::toNative(path).constData(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_MTIME,
                &info)
        != 0)
        return std::nullopt;
    FileStatus status;
    status.isDirectory = S_ISDIR(info.stx_mode);
    status.size = qint64(info.stx_size);
    // Without the time in stx_mask, modified stays an invalid QDateTime; tv_sec 10 with tv_nsec
    // 2,500,000 gives 10002 ms.
    if (info.stx_mask & STATX_MTIME)
        status.modified = QDateTime::fromMSecsSinceEpoch(qint64(info.stx_mtime.tv_sec) * 1000 + info.stx_mtime.tv_nsec / 1'000'000);
    return status;
}

bool FileStatus::isDirectoryAt(QStringView path)
{
    const std::optional<FileStatus> status = of(path);
    return status && status->isDirectory;
}

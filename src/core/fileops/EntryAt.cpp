/*
 * Both answers come from lstat, so a symbolic link is examined as itself and a failed lstat counts
 * as nothing there.
 */
#include "EntryAt.h"

#include "platform/FilePath.h"

#include <sys/stat.h>

namespace EntryAt {

bool exists(QStringView path)
{
    struct stat info {};
    return ::lstat(FilePath::toNative(path).constData(), &info) == 0;
}

bool isRegularFile(QStringView path)
{
    struct stat info {};
    return ::lstat(FilePath::toNative(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace EntryAt

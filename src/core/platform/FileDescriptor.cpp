/*
 * Writes a whole buffer through a raw descriptor, looping until every byte is out.
 */
#include "FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace FileDescriptor {

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also ends in failure, so the loop cannot spin forever.
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace FileDescriptor

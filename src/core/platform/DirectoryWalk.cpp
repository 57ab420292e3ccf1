/*
 * Implements the depth-first folder walk on raw Linux calls: each entered folder is read
 * completely with getdents64 into its frame, next() steps through that copy, enter() opens a child
 * relative to the current descriptor, and leave() pops back, reopening a closed parent first.
 */
#include "platform/DirectoryWalk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One getdents64 record; d_reclen is the byte distance to the next record, and d_name ends with a
// NUL inside it.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Big enough that a folder of 100,000 entries lists in a few calls.
constexpr std::size_t listingChunk = 256 * 1024;

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Callers report the errno of the call that failed, which close() could otherwise overwrite.
void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

DirectoryWalk::DirectoryWalk(std::size_t maxOpen) : m_maxOpen(maxOpen < 2 ? 2 : maxOpen) {}

DirectoryWalk::~DirectoryWalk() { closeAll(); }

void DirectoryWalk::closeAll()
{
    for (Frame& frame : m_frames) {
        if (frame.fd >= 0)
            ::close(frame.fd);
    }
    m_frames.clear();
    m_firstOpen = 1;
}

bool DirectoryWalk::start(const QByteArray& path)
{
    closeAll(); // first, so that the folders of an earlier walk free their descriptors
    const int fd = ::open(path.constData(), folderFlags);
    return fd >= 0 && start(fd);
}

bool DirectoryWalk::start(int fd)
{
    closeAll();
    Frame root;
    if (!open(root, fd))
        return false;
    m_frames.push_back(std::move(root));
    return true;
}

// Takes `fd` into `frame`: records its identity and lists it in full.
bool DirectoryWalk::open(Frame& frame, int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        closeKeepingErrno(fd);
        return false;
    }
    if (m_buffer.empty())
        m_buffer.resize(listingChunk);
    // Reads until getdents64 returns 0, so the whole listing is copied into the frame; entry names
    // point into that copy and stay valid while the frame exists.
    for (;;) {
        const long count = ::syscall(SYS_getdents64, fd, m_buffer.data(), m_buffer.size());
        if (count < 0) {
            closeKeepingErrno(fd);
            return false;
        }
        if (count == 0)
            break;
        frame.listing.insert(frame.listing.end(), m_buffer.data(), m_buffer.data() + count);
    }
    frame.fd = fd;
    frame.device = info.st_dev;
    frame.inode = info.st_ino;
    return true;
}

bool DirectoryWalk::next(Entry& entry)
{
    // Needs a walk that has started and not ended: back() on no frames is undefined.
    Frame& frame = m_frames.back();
    while (frame.cursor < frame.listing.size()) {
        const auto* record = reinterpret_cast<const LinuxDirent64*>(frame.listing.data() + frame.cursor);
        frame.cursor += record->d_reclen;
        if (isDotOrDotDot(record->d_name))
            continue;
        entry = {record->d_name, record->d_type};
        return true;
    }
    return false;
}

int DirectoryWalk::enter(const char* name)
{
    // O_NOFOLLOW turns a link under this name into ELOOP, and O_DIRECTORY turns a file into
    // ENOTDIR, so the walk never leaves the tree through a link.
    const int childFd = ::openat(fd(), name, folderFlags | O_NOFOLLOW);
    if (childFd < 0)
        return errno;
    Frame child;
    child.name = name;
    if (!open(child, childFd))
        return errno;
    m_frames.push_back(std::move(child));
    // Keep the root and the deepest folders open; the ones between are found
    // again on the way back.
    if (m_frames.size() - m_firstOpen > m_maxOpen) {
        Frame& shallowest = m_frames[m_firstOpen++];
        ::close(shallowest.fd);
        shallowest.fd = -1;
    }
    return 0;
}

bool DirectoryWalk::leave()
{
    Frame& current = m_frames.back();
    const std::size_t parentIndex = m_frames.size() - 2;
    if (m_frames.size() > 1 && m_frames[parentIndex].fd < 0) {
        Frame& parent = m_frames[parentIndex];
        int fd = ::openat(current.fd, "..", folderFlags);
        struct stat info {};
        // A ".." that reaches another folder, for instance after the child was moved, is dropped
        // and the parent is sought by name.
        if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_dev != parent.device || info.st_ino != parent.inode)) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0)
            fd = reopenByName(parentIndex);
        if (fd < 0) {
            const int error = errno;
            closeAll();
            errno = error;
            return false;
        }
        parent.fd = fd;
        // Frames before the parent stay closed; the parent is now the shallowest open one below
        // the root.
        m_firstOpen = parentIndex;
    }
    ::close(current.fd);
    // Leaving the root empties the chain, so atEnd() turns true.
    m_frames.pop_back();
    return true;
}

// The folder at `index`, opened again name by name from the root, each step
// checked against the identity recorded on the way down. -1 with errno set.
int DirectoryWalk::reopenByName(std::size_t index)
{
    int fd = m_frames.front().fd;
    for (std::size_t i = 1; i <= index; ++i) {
        const int child = ::openat(fd, m_frames[i].name, folderFlags | O_NOFOLLOW);
        if (fd != m_frames.front().fd)
            closeKeepingErrno(fd);
        if (child < 0)
            return -1;
        struct stat info {};
        if (::fstat(child, &info) != 0 || info.st_dev != m_frames[i].device || info.st_ino != m_frames[i].inode) {
            ::close(child);
            errno = ENOENT;
            return -1;
        }
        fd = child;
    }
    return fd;
}

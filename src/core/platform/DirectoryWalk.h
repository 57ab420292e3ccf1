#pragma once

#include <QByteArray>

#include <cstddef>
#include <sys/types.h>
#include <vector>

// A depth-first walk down a folder tree of any depth, without recursion and
// with a bounded number of open descriptors. The walk holds the chain of
// folders from the root to the current one; each is opened relative to its
// parent (so no path grows past PATH_MAX) and listed in full when entered.
// Only the root and the deepest `maxOpen` folders keep a descriptor: on the way
// back up, a closed folder is reopened as ".." of its child and accepted only
// when its device and inode are the ones recorded; if it was moved meanwhile,
// it is looked up again by name from the root.
// Never follows a symbolic link below the root.
class DirectoryWalk {
public:
    struct Entry {
        const char* name;   // NUL-terminated; valid while its folder is on the walk
        unsigned char type; // DT_* of the listing; DT_UNKNOWN when the file system gives none
    };

    explicit DirectoryWalk(std::size_t maxOpen = 16);
    ~DirectoryWalk();
    DirectoryWalk(const DirectoryWalk&) = delete;
    DirectoryWalk& operator=(const DirectoryWalk&) = delete;

    // Opens and lists the root folder; false with errno set when it cannot.
    bool start(const QByteArray& path);
    // The same for a folder already open: takes `fd`, closed when the walk
    // ends or cannot start.
    bool start(int fd);

    // The next entry of the current folder, "." and ".." left out; false at its end.
    bool next(Entry& entry);

    // Enters the subfolder `name` of the current folder: 0, or the errno of the
    // open that failed (ELOOP or ENOTDIR for a link or a file under that name).
    int enter(const char* name);

    // Back to the parent of the current folder (from the root: the walk ends).
    // False with errno set when the parent cannot be reached again; the walk
    // is over then.
    bool leave();

    bool atEnd() const { return m_frames.empty(); }
    std::size_t depth() const { return m_frames.size(); }
    // The descriptor of the current folder, for statx, openat and unlinkat.
    int fd() const { return m_frames.back().fd; }
    // The name of the current folder in its parent (null for the root); valid
    // until the walk leaves the parent.
    const char* currentName() const { return m_frames.back().name; }

private:
    struct Frame {
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
        const char* name = nullptr; // in the parent's listing
        std::vector<char> listing;  // raw linux_dirent64 records
        std::size_t cursor = 0;
    };

    bool open(Frame& frame, int fd);
    int reopenByName(std::size_t index);
    void closeAll();

    std::size_t m_maxOpen;
    std::size_t m_firstOpen = 1; // frames [1, m_firstOpen) have no descriptor
    std::vector<Frame> m_frames;
    std::vector<char> m_buffer;
};

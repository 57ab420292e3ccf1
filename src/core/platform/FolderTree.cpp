#include "FolderTree.h"

#include "DirectoryWalk.h"
#include "FilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace FolderTree {

void remove(const QString& path)
{
    const QByteArray top = FilePath::toNative(path);
    DirectoryWalk walk;
    if (!walk.start(top))
        return;
    DirectoryWalk::Entry entry;
    while (!walk.atEnd()) {
        if (walk.next(entry)) {
            // A folder is entered and emptied; anything else, links to folders included, is unlinked.
            if (::unlinkat(walk.fd(), entry.name, 0) != 0 && (errno == EISDIR || errno == EPERM))
                walk.enter(entry.name);
            continue;
        }
        // The current folder is empty now: leave it and remove it from its parent.
        if (walk.depth() == 1) {
            walk.leave();
            ::rmdir(top.constData());
            return;
        }
        // Its name lives in the parent's listing, which stays until the parent is left.
        const char* name = walk.currentName();
        if (!walk.leave())
            return;
        ::unlinkat(walk.fd(), name, AT_REMOVEDIR);
    }
}

} // namespace FolderTree

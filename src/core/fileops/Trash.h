#pragma once

#include "fileops/NoReplaceRename.h"

#include <QString>

#include <optional>

// The desktop's Trash, laid out as every freedesktop.org file manager shares
// it: files on the home's file system go to the home trash, files on other
// mounts (a memory card, a second disk) to a trash at the top of that mount,
// so that the move is always a rename and never a copy.
namespace Trash {

// What a move to the Trash did, kept to undo it.
struct TrashedFile {
    QString originalPath; // where it was, its folders resolved
    QString entryPath;    // where it is now, in the trash's files/ folder
    QString infoPath;     // its record in the trash's info/ folder
};

// Moves the file or folder at `path` (a link itself, not what it points to)
// to the Trash, with the record a file manager needs to put it back. Nothing
// when that is not possible; the file then stays where it is. Never deletes.
std::optional<TrashedFile> moveToTrash(const QString& path);

struct PutBackResult {
    enum Status {
        restored,
        // The entry or its record is gone, or the record names another place:
        // another program restored it or emptied the Trash.
        notInTrash,
        nameTaken,  // something else has the old name now
        folderGone, // the folder it came from no longer exists
        failed,     // `error` says why
    };
    Status status = failed;
    int error = 0; // the errno value when failed
};

// A file that stayed in the Trash when it was to go back, and why.
struct NotPutBack {
    TrashedFile file;
    PutBackResult result;
};

// Moves the file back to its old name and removes its record. Never replaces
// anything, and never makes a folder that is gone: the file then stays in
// the Trash with its record. `firstWay` is for tests, as on a file system
// that refuses the ways before it.
PutBackResult putBack(const TrashedFile& file,
                      NoReplaceRename::Way firstWay = NoReplaceRename::Way::renameNoReplace);

} // namespace Trash

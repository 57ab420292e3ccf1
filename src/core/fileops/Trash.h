#pragma once

#include <QString>

// The desktop's Trash, laid out as every freedesktop.org file manager shares
// it: files on the home's file system go to the home trash, files on other
// mounts (a memory card, a second disk) to a trash at the top of that mount,
// so that the move is always a rename and never a copy.
namespace Trash {

// Moves the file or folder at `path` (a link itself, not what it points to)
// to the Trash, with the record a file manager needs to put it back. False
// when that is not possible; the file then stays where it is. Never deletes.
bool moveToTrash(const QString& path);

} // namespace Trash

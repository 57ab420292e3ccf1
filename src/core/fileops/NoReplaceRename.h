#pragma once

#include <QByteArray>

// Giving a file or folder a new name without ever replacing what is there:
// rename() would replace a file that appeared at the target meanwhile.
namespace NoReplaceRename {

// The ways of taking a name without replacing, in the order tried. A file
// system that refuses one goes on with the next: exFAT through FUSE and SMB
// shares have neither of the first two.
enum class Way { renameNoReplace, hardLink, reservedName };

// Renames `from` to `to`, starting with `firstWay` (for tests, which cannot
// have every kind of file system). False when anything fails; when something
// is already at `to` errno is EEXIST and another name may be tried.
bool rename(const QByteArray& from, const QByteArray& to, Way firstWay = Way::renameNoReplace);

} // namespace NoReplaceRename

#pragma once

#include <QString>

// Removing a folder with everything in it, at any depth: each entry is removed
// relative to the descriptor of its folder, so a tree nested past PATH_MAX
// goes as well. Links are removed, never followed.
namespace FolderTree {

// Errors are ignored; what cannot be removed stays.
void remove(const QString& path);

} // namespace FolderTree

#pragma once

#include <QString>
#include <QStringList>

// The folders a folder tree shows under a folder.
namespace Subdirectories {

// The direct subfolders of `folder` as full paths, in the file-manager order of
// their names. Hidden folders, packages (".app" bundles) and links are left out.
// A folder that cannot be read has none. Reads the disk: call it off the main thread.
QStringList of(const QString& folder);

} // namespace Subdirectories

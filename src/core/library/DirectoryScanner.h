#pragma once

#include "ImageItem.h"

#include <QList>
#include <QString>

// Turns a folder into its image items and the folders to watch. Never opens a file.
namespace DirectoryScanner {

struct ScanResult {
    QList<ImageItem> items;     // in listing order, unsorted
    QList<QString> directories; // the folder as passed, then (recursive) every subfolder in walk order
};

// Throws std::system_error when `directory` itself cannot be listed.
// A recursive scan skips hidden entries, goes on past unreadable subfolders and
// never follows a symbolic link to a folder.
ScanResult scan(const QString& directory, bool recursive);

} // namespace DirectoryScanner

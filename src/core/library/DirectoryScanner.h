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

// Throws std::system_error when `directory` itself cannot be listed, and when a
// recursive walk cannot go on (out of descriptors or memory, or a folder moved
// away beneath it) rather than return a tree with parts silently missing.
// A recursive scan skips hidden entries, goes on past unreadable subfolders,
// never follows a symbolic link to a folder and reaches any depth.
ScanResult scan(const QString& directory, bool recursive);

} // namespace DirectoryScanner

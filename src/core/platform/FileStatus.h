#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

// What the file system says of a path, asked by its exact bytes: QFileInfo
// reaches its file through QFile::encodeName, which names another file, or
// none, when the name is not UTF-8. Symbolic links are followed.
struct FileStatus {
    bool isDirectory = false;
    qint64 size = 0;
    QDateTime modified;

    // Absent when nothing is there or it cannot be reached.
    static std::optional<FileStatus> of(QStringView path);
    static bool isDirectoryAt(QStringView path);
};

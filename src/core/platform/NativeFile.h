#pragma once

#include <QFile>
#include <QStringView>

// QFile opened on the exact bytes of a path. QFile::open() reaches its file
// through QFile::encodeName, which names another file, or none, when the name
// is not UTF-8; these open the bytes themselves and hand the descriptor over,
// so the QFile closes it.
namespace NativeFile {

// Read-only. False for a folder, which QFile::open() refuses as well.
bool openForReading(QFile& file, QStringView path);

// Write-only, created (mode 0666 less the umask) or truncated.
bool openForWriting(QFile& file, QStringView path);

} // namespace NativeFile

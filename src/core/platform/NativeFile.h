#pragma once

#include <QFile>
#include <QStringView>

// QFile opened on the exact bytes of a path. QFile::open() reaches its file
// through QFile::encodeName, which names another file, or none, when the name
// is not UTF-8; these open the bytes themselves and hand the descriptor over,
// so the QFile closes it.
namespace NativeFile {

// Read-only, regular files only: false for a folder (which QFile::open()
// refuses as well), a FIFO or a device, and never blocks on one.
bool openForReading(QFile& file, QStringView path);

// Write-only, created (mode 0666 less the umask) or truncated.
bool openForWriting(QFile& file, QStringView path);

} // namespace NativeFile

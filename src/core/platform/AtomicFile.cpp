#include "AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

// The rename lives in the folder's entry table: flush that as well, or a crash
// soon after may bring back the old file.
void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool write(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes an O_TMPFILE (or a named temporary) beside the target,
    // fdatasync()s it before commit() renames it over the target, and keeps the
    // target's permissions; uncommitted, it discards the temporary when destroyed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    syncFolderOf(path);
    return true;
}

} // namespace AtomicFile

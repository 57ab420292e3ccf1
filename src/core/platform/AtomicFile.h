#pragma once

#include <QByteArray>
#include <QString>

// Durable, atomic replacement of a whole file: the bytes go to a temporary
// file in the target's folder, are flushed to disk and only then take the
// target's name. A process killed at any moment, or a full disk, leaves either
// the old or the new file, never a torn or empty one; after success the new
// name survives a power loss too. A target that is a symbolic link stays one:
// the file it points to is replaced. A replaced file keeps its permission bits.
namespace AtomicFile {

// Returns false when nothing was replaced (the old file, if any, is intact).
bool write(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile

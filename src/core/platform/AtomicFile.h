#pragma once

#include <QByteArray>
#include <QString>

// Durable, atomic replacement of a whole file: the bytes go to an unnamed
// temporary file in the target's folder, are flushed to disk and only then
// take the target's name. A process killed at any moment leaves either the old
// or the new file, never a torn one; after success the new name survives a
// power loss too.
namespace AtomicFile {

// Returns false when nothing was replaced (the old file, if any, is intact).
bool write(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile

#pragma once

#include <QString>

// Copies one file as a file manager does: the copy keeps the source's
// modification time and permission bits, and never replaces anything.
namespace FileCopy {

// Copies `source` to the new file `target`. False when the source cannot be
// read, the destination cannot take it (full, read-only) or a file is already
// at `target`; nothing of the copy is left behind then.
bool copy(const QString& source, const QString& target);

} // namespace FileCopy

#pragma once

#include "fileops/StagedFile.h"

#include <QString>

#include <memory>

// Copies one file as a file manager does: the copy keeps the source's
// modification time and permission bits. It waits staged in its destination
// folder for the caller to name it, so it never replaces anything.
namespace FileCopy {

// A copy of `source` staged in `folder`; null when the source is not a
// regular file that can be read (never waiting on a FIFO or a device) or the
// folder cannot take it (full, read-only). Nothing of a failed copy is left.
std::unique_ptr<StagedFile> copy(const QString& source, const QString& folder);

} // namespace FileCopy

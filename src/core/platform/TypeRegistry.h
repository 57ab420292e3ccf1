#pragma once

#include <QString>

// The system's type registry: does a file-name extension name an image type?
// Backed by the shared MIME database; answers are cached per extension.
namespace TypeRegistry {

// `extension` is lower-case and without a dot. Thread-safe.
bool isImageExtension(const QString& extension);

} // namespace TypeRegistry

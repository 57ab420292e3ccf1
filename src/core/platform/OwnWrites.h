#pragma once

#include <QString>

// Files this process is about to create, replace or delete, so that its
// directory watcher does not take our own writes for changes made by other
// programs (a rating key must not reload the folder). Entries are forgotten a
// few seconds after they were noted. Thread-safe.
namespace OwnWrites {

void note(const QString& path);
bool contains(const QString& path);

} // namespace OwnWrites

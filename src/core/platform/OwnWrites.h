#pragma once

#include <QString>

// Files this process is about to create, replace or delete, so that its
// directory watcher does not take our own writes for changes made by other
// programs (a rating key must not reload the folder). Each note answers for
// one change of that name: a later change by another program still shows.
// A note not claimed within a few seconds is forgotten. Thread-safe.
namespace OwnWrites {

void note(const QString& path);

// True, once per note, when a change of `path` is one we noted.
bool claim(const QString& path);

} // namespace OwnWrites

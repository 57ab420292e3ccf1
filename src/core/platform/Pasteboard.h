#pragma once

#include <QList>
#include <QString>

class QMimeData;

// File lists for the clipboard and for drags, in the order given.
namespace Pasteboard {

// `text/uri-list` of the files; with `forCopy`, also the file managers' copy list
// (`x-special/gnome-copied-files`) so pasting in a file manager copies them.
QMimeData* fileURLData(const QList<QString>& paths, bool forCopy);

// Replaces the clipboard's contents with the files.
void writeFileURLs(const QList<QString>& paths);

} // namespace Pasteboard

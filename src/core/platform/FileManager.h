#pragma once

#include <QList>
#include <QString>

// Shows files in the desktop's file manager.
namespace FileManager {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to
// show the files selected; when none answers, opens the first file's folder.
// Returns at once.
void revealFiles(const QList<QString>& paths);

} // namespace FileManager

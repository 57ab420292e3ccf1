#pragma once

#include <QList>
#include <QString>

#include <functional>

// Shows files in the desktop's file manager.
namespace FileManager {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems) to
// show the files selected; when none answers, opens the first file's folder
// with the desktop's handler for folders. Returns at once; `failed` runs on
// this thread, now or later, when neither worked.
void revealFiles(const QList<QString>& paths, std::function<void()> failed = {});

} // namespace FileManager

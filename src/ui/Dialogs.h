#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The application's own questions, as sheets on `window` that never block the
// caller; each answers once through its callback.
namespace Dialogs {

// Export or a move to the Trash still runs: quit anyway (true) or not.
void confirmQuitWhileBusy(QWidget* window, std::function<void(bool quit)> answer);

// "打开文件夹…", starting in `startFolder`; answers only when a folder was chosen,
// with its exact path (also for names that are not UTF-8).
void chooseFolder(QWidget* window, const std::optional<QString>& startFolder, std::function<void(const QString&)> chosen);

} // namespace Dialogs

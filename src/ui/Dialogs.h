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

// "删除已拒绝的照片…": move these `count` rejected images to the Trash (true) or not.
void confirmDeleteRejected(QWidget* window, qsizetype count, std::function<void(bool trash)> answer);

// "打开文件夹…", starting in `startFolder`; answers only when a folder was chosen,
// with its exact path (also for names that are not UTF-8).
void chooseFolder(QWidget* window, const std::optional<QString>& startFolder, std::function<void(const QString&)> chosen);

} // namespace Dialogs

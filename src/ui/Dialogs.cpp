#include "Dialogs.h"

#include "platform/FilePath.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Dialogs {

namespace {

// A warning sheet with the accepting button and "取消"; answers whether it was accepted.
void ask(QWidget* window, const QString& title, const QString& info, const QString& accept,
         std::function<void(bool accepted)> answer)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, window);
    alert->setInformativeText(info);
    QPushButton* yes = alert->addButton(accept, QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(alert, &QMessageBox::finished, alert,
                     [alert, yes, answer = std::move(answer)] { answer(alert->clickedButton() == yes); });
    alert->open();
}

} // namespace

void confirmQuitWhileBusy(QWidget* window, std::function<void(bool quit)> answer)
{
    ask(window, QStringLiteral("正在执行任务"), QStringLiteral("导出或移到废纸篓尚未完成，退出将中断剩余操作。"),
        QStringLiteral("继续退出"), std::move(answer));
}

void confirmDeleteRejected(QWidget* window, qsizetype count, std::function<void(bool trash)> answer)
{
    ask(window, QStringLiteral("删除 %1 张已拒绝的照片？").arg(count),
        QStringLiteral("这些照片将移到废纸篓，可用“撤销”放回原处。"), QStringLiteral("移到废纸篓"), std::move(answer));
}

void chooseFolder(QWidget* window, const std::optional<QString>& startFolder, std::function<void(const QString&)> chosen)
{
    auto* panel = new QFileDialog(window, QStringLiteral("打开文件夹…"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    // It starts where the user is: in the open folder.
    if (startFolder)
        panel->setDirectoryUrl(FilePath::toURL(*startFolder));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // By URL: a native dialog hands over the exact bytes of a name that is not
    // UTF-8, which its file name signal has decoded lossily.
    QObject::connect(panel, &QFileDialog::accepted, panel, [panel, chosen = std::move(chosen)] {
        const QString folder = FilePath::fromURL(panel->selectedUrls().value(0));
        if (!folder.isEmpty())
            chosen(folder);
    });
    panel->open();
}

} // namespace Dialogs

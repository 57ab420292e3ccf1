/*
 * Runs an export as a chain of window-modal sheets: beginExport confirms with options,
 * pickDestination asks for a folder, collecting runs on the work queue, startCopy copies there
 * under a progress sheet, and finish reports. Each step reaches the next through a finished signal
 * or MainThread::post, and each callback checks a QPointer to this controller first, so a
 * destroyed controller ends the chain. The running state is set from the confirmation until
 * endFlow, so a second export cannot start meanwhile. m_question holds whichever sheet is current,
 * and isTerminating checks stop the flow while quitting.
 */
#include "ExportController.h"

#include "Alert.h"
#include "Strings.h"

#include "fileops/ExportManager.h"
#include "platform/FileManager.h"
#include "platform/FilePath.h"
#include "platform/MainThread.h"
#include "platform/WorkQueue.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>

ExportController::ExportController(WorkQueue& workQueue, QObject* parent)
    : ProgressJob(parent), m_workQueue(workQueue)
{
}

void ExportController::beginExport(const QList<ImageItem>& sources, bool selectionOnly, QWidget* window,
                                   const QString& openFolder)
{
    if (isRunning() || sources.isEmpty())
        return;
    // Kept for the later steps, which check it before showing anything.
    m_window = window;
    // Set before the sheet opens, so a second beginExport while it is shown returns at the guard.
    setRunning(true);

    const QString title = Strings::Export::confirmTitle(sources.size(), selectionOnly);
    auto* alert = new QMessageBox(QMessageBox::Information, title, title, QMessageBox::NoButton, window);
    alert->setInformativeText(QStringLiteral("文件将原样复制到目标文件夹，不会移动或修改原图。"));
    QPushButton* choose = alert->addButton(QStringLiteral("选择导出位置…"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    auto* options = new QWidget;
    // Fixed size because the boxes are placed by setGeometry, not a layout: rows at y 4, 28 and
    // 52, 20 high, so the last ends at 72 inside 76.
    options->setFixedSize(360, 76);
    auto* includePair = new QCheckBox(QStringLiteral("同时导出同名配对文件（如 RAW + JPG）"), options);
    includePair->setGeometry(0, 4, 360, 20);
    // Checked each time, not remembered: a copy without its ratings and edits
    // is rarely what is meant.
    auto* withSidecars = new QCheckBox(QStringLiteral("同时导出 XMP 附属文件"), options);
    withSidecars->setGeometry(0, 28, 360, 20);
    withSidecars->setChecked(true);
    auto* convert = new QCheckBox(QStringLiteral("转换为 JPEG（最长边 2048px）"), options);
    convert->setGeometry(0, 52, 360, 20);
    Alert::addAccessory(alert, options);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Each later sheet replaces this as the current question.
    m_question = alert;

    QPointer<ExportController> self(this);
    connect(alert, &QMessageBox::finished, this,
            [self, alert, choose, includePair, withSidecars, convert, sources, openFolder] {
        if (!self)
            return;
        // Only the choose button goes on, and not while quitting; Cancel, Escape or any other
        // close ends the flow.
        if (alert->clickedButton() == choose && !self->isTerminating())
            self->pickDestination(sources, includePair->isChecked(),
                                  {convert->isChecked(), withSidecars->isChecked()}, openFolder);
        else
            self->endFlow();
    });
    alert->open();
}

void ExportController::pickDestination(const QList<ImageItem>& items, bool includePair, CopyOptions options,
                                       const QString& openFolder)
{
    // The window may be gone by the time the confirmation is answered.
    if (!m_window) {
        endFlow();
        return;
    }
    // The folder last exported to if one is stored, else the open folder.
    const QString start = m_settings.lastExportDirectory().value_or(openFolder);
    auto* chooser = new QFileDialog(m_window, QStringLiteral("选择导出目标文件夹"), start);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setWindowModality(Qt::WindowModal);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    m_question = chooser;

    QPointer<ExportController> self(this);
    connect(chooser, &QFileDialog::finished, this, [self, chooser, items, includePair, options](int result) {
        if (!self)
            return;
        // By URL: a native dialog hands over the exact bytes of a name that is not UTF-8.
        const QString folder = result == QDialog::Accepted ? FilePath::fromURL(chooser->selectedUrls().value(0)) : QString();
        if (folder.isEmpty() || self->isTerminating()) {
            self->endFlow();
            return;
        }
        // The refusal keeps the flow running until it is dismissed, and only then ends it.
        if (ExportManager::isSourceFolder(folder, items)) {
            QMessageBox* refusal = Alert::show(self->m_window, QMessageBox::Warning, QStringLiteral("无法导出到该文件夹"),
                                               QStringLiteral("导出目标不能与图片所在文件夹相同，否则会产生成对的重复副本。"));
            self->m_question = refusal;
            connect(refusal, &QMessageBox::finished, self, [self] {
                if (self)
                    self->endFlow();
            });
            return;
        }
        // Collecting runs on the work queue; `self` is only dereferenced in the posted callback,
        // on the main thread.
        self->m_workQueue.async([self, items, includePair, folder, options] {
            const QStringList urls = ExportManager::collectURLs(items, includePair, options.convertToJPEG);
            MainThread::post([self, urls, folder, options] {
                if (self)
                    self->startCopy(urls, folder, options);
            });
        });
    });
    chooser->open();
}

void ExportController::startCopy(const QStringList& urls, const QString& destination, CopyOptions options)
{
    // Nothing collected, or no window, ends the flow without copying.
    if (!m_window || urls.isEmpty()) {
        endFlow();
        return;
    }
    // Remembered only once a copy actually starts.
    m_settings.setLastExportDirectory(destination);
    showProgress(QStringLiteral("正在导出"), urls.size());
    setRunning(true);

    QPointer<ExportController> self(this);
    // The worker captures the cancel flag and progress reporter by value and never touches this
    // controller; copyFiles polls the flag through the lambda.
    m_workQueue.async([self, flag = m_cancelled, progress = progressReporter(), urls, destination, options] {
        const ExportResult result = ExportManager::copyFiles(
            urls, destination, options.convertToJPEG, options.withSidecars, [&flag] { return flag->value(); }, progress);
        // Read after the copy, so a cancel during the last file still reports as cancelled.
        const bool cancelled = flag->value();
        MainThread::post([self, result, cancelled] {
            if (self)
                self->finish(result, cancelled);
        });
    });
}

void ExportController::finish(const ExportResult& result, bool cancelled)
{
    // The report shows only if a progress sheet was still open for closeSheet to close.
    const bool hadSheet = closeSheet();
    // The flow ends before the report, so a new export can start while the report is open.
    endFlow();
    // Nothing is shown while quitting.
    if (isTerminating() || !m_window || !hadSheet)
        return;

    // A cancelled export reports only the count copied so far.
    QString text = QStringLiteral("已取消导出");
    QString info = QStringLiteral("本次已复制 ") + QString::number(result.copiedCount) + QStringLiteral(" 个文件。");
    // A finished one adds a line per nonzero count: 10 copied with 2 renamed gives the done text
    // plus the renumbering line.
    if (!cancelled) {
        text = QStringLiteral("导出完成");
        info = Strings::Export::doneInfo(result.copiedCount, result.destination);
        if (result.renamedCount > 0)
            info += QStringLiteral("\n其中 ") + QString::number(result.renamedCount) + QStringLiteral(" 个因重名已自动编号。");
        if (result.failedCount > 0)
            info += QStringLiteral("\n") + QString::number(result.failedCount) + QStringLiteral(" 个文件复制失败。");
        if (result.sidecarCount > 0)
            info += QStringLiteral("\n另复制了 ") + QString::number(result.sidecarCount) + QStringLiteral(" 个 XMP 附属文件。");
        if (result.failedSidecarCount > 0)
            info += QStringLiteral("\n") + QString::number(result.failedSidecarCount)
                + QStringLiteral(" 个 XMP 附属文件复制失败。");
    }
    auto* report = new QMessageBox(QMessageBox::Information, text, text, QMessageBox::NoButton, m_window);
    report->setInformativeText(info);
    // Reveal first, as the alert's first button; "好" answers Return and Escape.
    QPushButton* reveal = report->addButton(QStringLiteral("在 Finder 中显示"), QMessageBox::AcceptRole);
    QPushButton* done = report->addButton(QStringLiteral("好"), QMessageBox::RejectRole);
    report->setDefaultButton(done);
    report->setEscapeButton(done);
    report->setWindowModality(Qt::WindowModal);
    report->setAttribute(Qt::WA_DeleteOnClose);
    connect(report, &QMessageBox::finished, report,
            [report, reveal, window = QPointer<QWidget>(m_window), destination = result.destination] {
                if (report->clickedButton() != reveal)
                    return;
                // The callback shows the failure alert; a successful reveal shows nothing.
                FileManager::revealFiles({destination}, [window, destination] {
                    if (window)
                        Alert::show(window, QMessageBox::Warning, Strings::Reveal::failedTitle(),
                                    Strings::Reveal::failedInfo(destination));
                });
            });
    report->open();
}

void ExportController::endFlow()
{
    // Makes endFlow safe to reach twice, e.g. from a refusal and a later finish.
    if (!isRunning())
        return;
    setRunning(false);
    reportBusyEndedIfTerminating();
}

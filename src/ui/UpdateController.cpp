/*
 * Runs the update flow on the main thread: check, offer, download, install, relaunch. check marks
 * the controller running and, for a manual check with a window, shows a cancellable waiting alert.
 * The service's answer leads either to an information alert or to presentUpdateAlert, whose update
 * button calls startDownload under a progress sheet; a finished download goes to install on the
 * work queue. Each ending path calls endBusy, which clears m_isRunning, calls onStateChange and,
 * after prepareForTermination, onBusyEnded. QPointer guards let late callbacks find the controller
 * gone.
 */
#include "UpdateController.h"

#include "Alert.h"
#include "ProgressSheet.h"

#include "platform/FilePath.h"
#include "platform/MainThread.h"
#include "platform/WorkQueue.h"
#include "update/AppVersion.h"
#include "update/UpdateService.h"

#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>

#include <unistd.h>

UpdateController::UpdateController(WorkQueue& workQueue, UpdateService* service, QObject* parent)
    : LongJob(parent), feedURL(UpdateService::feedURL()), m_workQueue(workQueue), m_service(service)
{
    // Makes the controller own the service, which install's background closure relies on for the
    // service's lifetime.
    m_service->setParent(this);
}

void UpdateController::check(bool manual, QWidget* window)
{
    // m_isRunning stays set from here until endBusy, so a check during an offer, download or
    // install is dropped too.
    if (m_isRunning)
        return;
    m_window = window;
    m_checkCancelledByUser = false;
    m_isRunning = true;
    if (onStateChange)
        onStateChange();

    QPointer<UpdateController> self(this);
    // Automatic checks, and checks without a window, show no waiting alert.
    if (manual && m_window) {
        auto* alert = new QMessageBox(QMessageBox::Information, QStringLiteral("正在检查更新"),
                                      QStringLiteral("正在检查更新"), QMessageBox::NoButton, m_window);
        alert->setInformativeText(QStringLiteral("正在连接更新源…"));
        alert->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0); // busy
        spinner->setTextVisible(false);
        spinner->setFixedSize(20, 20);
        Alert::addAccessory(alert, spinner);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // Still ours when it ends: the user pressed "取消"; the check's own
        // ending lets go of it first.
        connect(alert, &QMessageBox::finished, this, [this, alert] {
            // This tells the two endings apart. The check's callback clears m_checkingAlert before
            // calling done, so only a user cancel gets past this guard.
            if (m_checkingAlert != alert)
                return;
            m_checkingAlert = nullptr;
            // The flag keeps a failed result from showing an alert after the user cancelled.
            m_checkCancelledByUser = true;
            if (QNetworkReply* task = m_service->checkTask)
                task->abort();
            m_service->checkTask = nullptr;
        });
        m_checkingAlert = alert;
        alert->open();
    }

    m_service->checkForUpdate(feedURL, [self, manual](UpdateService::CheckResult result) {
        if (!self)
            return;
        // exchange clears the pointer before done, so the finished handler sees a mismatch and
        // does not treat the ending as a cancel.
        if (QMessageBox* alert = std::exchange(self->m_checkingAlert, nullptr); alert && self->m_window)
            alert->done(0);
        // The result has three outcomes: an error, a newer manifest, or neither. A newer version
        // is offered even on automatic checks; the other two are reported only for manual checks.
        if (result.error) {
            self->endBusy();
            if (manual && !self->m_checkCancelledByUser)
                self->showInfo(QStringLiteral("检查更新失败"), result.error->localizedDescription());
        } else if (result.manifest) {
            self->presentUpdateAlert(*result.manifest);
        } else {
            self->endBusy();
            if (manual)
                self->showInfo(QStringLiteral("已是最新版本"),
                               QStringLiteral("Lumetta ") + AppVersion::current() + QStringLiteral(" 已经是最新版本。"));
        }
    });
}

void UpdateController::prepareForTermination()
{
    // Set first, so any later endBusy also calls onBusyEnded. Both replies are detached from the
    // service before they are aborted.
    m_isTerminating = true;
    if (QNetworkReply* task = std::exchange(m_service->checkTask, nullptr))
        task->abort();
    if (QNetworkReply* task = std::exchange(m_service->downloadTask, nullptr))
        task->abort();
}

void UpdateController::presentUpdateAlert(const UpdateManifest& manifest)
{
    if (!m_window) {
        endBusy();
        return;
    }
    // A bundle this user cannot replace came with the system's packages and is
    // updated by them: the offer says so instead of downloading.
    const bool packaged = m_service->installer.bundleIsReadOnly();
    QString info = QStringLiteral("当前版本 ") + AppVersion::current() + QStringLiteral("，可更新到 ") + manifest.version
                   + (packaged ? QStringLiteral("。当前安装位置不可写入，请使用系统的软件包管理器更新。")
                               : QStringLiteral("。更新将通过官网下载并校验 SHA256 后替换重启。"));
    if (manifest.notes && !manifest.notes->isEmpty())
        info += QStringLiteral("\n\n") + *manifest.notes;
    auto* alert = new QMessageBox(QMessageBox::Information, QStringLiteral("发现新版本 ") + manifest.version,
                                  QStringLiteral("发现新版本 ") + manifest.version, QMessageBox::NoButton, m_window);
    alert->setInformativeText(info);
    QPushButton* update = nullptr;
    // A packaged install offers only an acknowledgement, so update stays null and the finished
    // handler always ends busy.
    if (packaged) {
        alert->addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
    } else {
        update = alert->addButton(QStringLiteral("更新并重启"), QMessageBox::AcceptRole);
        alert->addButton(QStringLiteral("稍后"), QMessageBox::RejectRole);
        alert->setDefaultButton(update);
    }
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<UpdateController> self(this);
    // Gone with its window before an answer: the attempt ends all the same.
    auto answered = std::make_shared<bool>(false);
    // With alert as context, this handler goes away with the alert. The destroyed handler below
    // uses this as context instead, so it still runs.
    connect(alert, &QMessageBox::finished, alert, [self, alert, update, manifest, answered] {
        *answered = true;
        if (!self)
            return;
        if (update && alert->clickedButton() == update)
            self->startDownload(manifest);
        else
            self->endBusy();
    });
    connect(alert, &QObject::destroyed, this, [self, answered] {
        // Calling endBusy twice does nothing extra, because of its own guard.
        if (self && !*answered)
            self->endBusy();
    });
    alert->open();
}

void UpdateController::startDownload(const UpdateManifest& manifest)
{
    if (!m_window) {
        endBusy();
        return;
    }
    QPointer<UpdateController> self(this);
    // The cancel button aborts the download reply and detaches it from the service.
    m_sheet = new ProgressSheet(QStringLiteral("正在下载更新"), manifest.size, QStringLiteral("取消"), [self] {
        if (!self)
            return;
        if (QNetworkReply* task = std::exchange(self->m_service->downloadTask, nullptr))
            task->abort();
    }, m_window);
    m_sheet->open();
    const QString version = manifest.version;
    m_service->download(
        manifest,
        [self, expected = manifest.size](qint64 written, std::optional<qint64> total) {
            if (self && self->m_sheet)
                self->m_sheet->update(written, total ? total : expected);
        },
        [self, version](UpdateService::DownloadResult result) {
            if (!self)
                return;
            if (result.error) {
                self->endSheet();
                self->endBusy();
                // A cancelled download closes quietly; other errors show an alert.
                if (result.error->kind != UpdateError::Kind::cancelled)
                    self->showInfo(QStringLiteral("下载更新失败"), result.error->localizedDescription());
                return;
            }
            // The sheet is relabelled rather than closed, so a busy state stays visible during the
            // install.
            if (self->m_sheet)
                self->m_sheet->label()->setText(QStringLiteral("正在安装更新，应用将重启…"));
            self->install(result.file, version);
        });
}

void UpdateController::install(const QString& file, const QString& version)
{
    QPointer<UpdateController> self(this);
    UpdateService* service = m_service;
    // The install runs off the main thread; only its result is posted back.
    m_workQueue.async([self, service, file, version] {
        // The service lives as long as the controller, and the controller's
        // owner waits for the work queue before it lets go of it.
        const std::optional<UpdateError> error = service->install(file, version);
        MainThread::post([self, file, error] {
            ::unlink(FilePath::toNative(file).constData());
            if (!self)
                return;
            if (!error) {
                // The sheet stays up with its installing message until the process ends.
                self->endBusy();
                if (self->onRelaunched)
                    self->onRelaunched();
                return;
            }
            self->endSheet();
            self->endBusy();
            self->showInfo(QStringLiteral("安装更新失败"), error->localizedDescription());
        });
    });
}

void UpdateController::showInfo(const QString& title, const QString& info)
{
    // Without a window, messages are dropped rather than shown without a parent.
    if (m_window)
        Alert::show(m_window, QMessageBox::Information, title, info);
}

void UpdateController::endSheet()
{
    // exchange clears m_sheet in every case, so later progress callbacks see null. The sheet is
    // accepted and scheduled for deletion only while a window exists.
    if (ProgressSheet* sheet = std::exchange(m_sheet, nullptr); sheet && m_window) {
        sheet->accept();
        sheet->deleteLater();
    }
}

void UpdateController::endBusy()
{
    // Only the first call after a job starts notifies, so overlapping ending paths notify once.
    if (!m_isRunning)
        return;
    m_isRunning = false;
    if (onStateChange)
        onStateChange();
    if (m_isTerminating && onBusyEnded)
        onBusyEnded();
}

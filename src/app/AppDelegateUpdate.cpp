// Self-update: the daily check after start-up, the menu's check and the
// controller that runs an attempt.
#include "AppDelegate.h"

#include "MainWindow.h"
#include "UpdateController.h"

#include "update/UpdateService.h"

#include <QDateTime>
#include <QTimer>

UpdateController& AppDelegate::updateController()
{
    if (!m_updateController) {
        m_updateController = new UpdateController(m_workQueue, new UpdateService, this);
        addLongJob(m_updateController);
        // The new build waits for this process to end. Nothing is busy any more,
        // so the quit guard lets the window close; the progress sheet, still up
        // with its installing message, must not keep the process alive.
        m_updateController->onRelaunched = [self = QPointer(this)] {
            if (self && self->m_window && self->m_window->close() && self->replyToApplicationShouldTerminate)
                self->replyToApplicationShouldTerminate(true);
        };
    }
    return *m_updateController;
}

void AppDelegate::scheduleAutoUpdateCheck()
{
    const double now = double(QDateTime::currentSecsSinceEpoch());
    const double last = m_settings.lastUpdateCheck().value_or(0);
    if (now - last <= 86400)
        return;
    // Counted before it runs: a check that fails still is the day's check.
    m_settings.setLastUpdateCheck(now);
    QTimer::singleShot(autoUpdateCheckDelayMs, this, [this] { updateController().check(false, m_window); });
}

void AppDelegate::checkForUpdates() { updateController().check(true, m_window); }

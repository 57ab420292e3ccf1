#include "UpdateCommands.h"

#include "CommandActions.h"
#include "QuitGuard.h"
#include "UpdateController.h"

#include "platform/Settings.h"
#include "update/UpdateService.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

UpdateCommands::UpdateCommands(QuitGuard& jobs, Settings& settings, WorkQueue& workQueue, QWidget* window,
                               CommandActions& actions, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_window(window)
    , m_update(new UpdateController(workQueue, new UpdateService, this))
{
    jobs.add(m_update);
    connect(actions.checkForUpdates, &QAction::triggered, this, [this] { m_update->check(true, m_window); });
    // The new build waits for this process to end. Nothing is busy any more,
    // so the quit guard lets the window close; the progress sheet, still up
    // with its installing message, must not keep the process alive.
    m_update->onRelaunched = [this, &jobs, window = QPointer(window)] {
        if (window && window->close() && jobs.replyToApplicationShouldTerminate)
            jobs.replyToApplicationShouldTerminate(true);
    };
}

void UpdateCommands::scheduleAutoUpdateCheck()
{
    const double now = double(QDateTime::currentSecsSinceEpoch());
    const double last = m_settings.lastUpdateCheck().value_or(0);
    if (now - last <= 86400)
        return;
    m_settings.setLastUpdateCheck(now);
    QTimer::singleShot(autoUpdateCheckDelayMs, this, [this] { m_update->check(false, m_window); });
}

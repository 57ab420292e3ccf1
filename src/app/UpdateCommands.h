#pragma once

#include <QObject>

class CommandActions;
class QuitGuard;
class Settings;
class UpdateController;
class WorkQueue;
class QWidget;

// Self-update: "检查更新…" and the daily check after start-up; when a new
// build has been installed and started, this window closes. Main thread only.
class UpdateCommands : public QObject {
public:
    static constexpr int autoUpdateCheckDelayMs = 2500;

    UpdateCommands(QuitGuard& jobs, Settings& settings, WorkQueue& workQueue, QWidget* window, CommandActions& actions,
                   QObject* parent = nullptr);

    // Once a day: counted before it runs, so a check that fails still is the day's check.
    void scheduleAutoUpdateCheck();
    UpdateController& controller() const { return *m_update; }

private:
    Settings& m_settings;
    QWidget* m_window;
    UpdateController* m_update;
};

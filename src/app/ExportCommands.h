#pragma once

#include <QObject>

class BrowsingContext;
class CommandActions;
class ExportController;
class QuitGuard;
class WorkQueue;
class QWidget;

// "导出…": copies the selected images (or all shown when none is) out of the
// folder; the command waits while a long job runs. Main thread only.
class ExportCommands : public QObject {
public:
    ExportCommands(BrowsingContext& context, QuitGuard& jobs, WorkQueue& workQueue, QWidget* window,
                   CommandActions& actions, QObject* parent = nullptr);

    void exportSelection();

private:
    void updateCommand();

    BrowsingContext& m_context;
    QuitGuard& m_jobs;
    QWidget* m_window;
    CommandActions& m_actions;
    ExportController* m_export;
};

#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

class BrowsingContext;
class CommandActions;
class QuitGuard;
class TrashController;
class WorkQueue;
class QWidget;

// "移到废纸篓": moves the selected images to the Trash in the background and
// tells what failed; the command waits while a long job runs. Main thread only.
class TrashCommands : public QObject {
    Q_OBJECT

public:
    TrashCommands(BrowsingContext& context, QuitGuard& jobs, WorkQueue& workQueue, QWidget* window,
                  CommandActions& actions, QObject* parent = nullptr);

    void trashSelection();

signals:
    // These files are in the Trash now.
    void trashed(const QSet<QString>& urls);

private:
    void finish(const QStringList& trashed, qsizetype failed, qsizetype total);
    void updateCommand();

    BrowsingContext& m_context;
    QuitGuard& m_jobs;
    QWidget* m_window;
    CommandActions& m_actions;
    TrashController* m_trash;
};

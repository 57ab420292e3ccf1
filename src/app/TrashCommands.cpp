#include "TrashCommands.h"

#include "Alert.h"
#include "CommandActions.h"
#include "QuitGuard.h"
#include "Strings.h"
#include "TrashController.h"

#include "library/BrowsingContext.h"

TrashCommands::TrashCommands(BrowsingContext& context, QuitGuard& jobs, WorkQueue& workQueue, QWidget* window,
                             CommandActions& actions, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_jobs(jobs)
    , m_window(window)
    , m_actions(actions)
    , m_trash(new TrashController(workQueue, this))
{
    jobs.add(m_trash);
    m_trash->onFinish = [this](const QStringList& trashed, qsizetype failed, qsizetype total) {
        finish(trashed, failed, total);
    };
    connect(actions.moveToTrash, &QAction::triggered, this, &TrashCommands::trashSelection);
    connect(&context, &BrowsingContext::selectionChanged, this, &TrashCommands::updateCommand);
    connect(&jobs, &QuitGuard::busyChanged, this, &TrashCommands::updateCommand);
    updateCommand();
}

void TrashCommands::updateCommand()
{
    m_actions.moveToTrash->setEnabled(!m_context.selection().isEmpty() && !m_jobs.isBusy());
}

void TrashCommands::trashSelection()
{
    const QList<QString> urls = m_context.selectedURLs();
    if (urls.isEmpty() || m_jobs.isBusy())
        return;
    m_trash->trash(urls, m_window);
}

void TrashCommands::finish(const QStringList& trashed, qsizetype failed, qsizetype total)
{
    if (!trashed.isEmpty())
        emit this->trashed(QSet<QString>(trashed.begin(), trashed.end()));
    if (m_jobs.isTerminating()) {
        m_jobs.continueTerminationIfDone();
        return;
    }
    if (failed > 0)
        Alert::show(m_window, QMessageBox::Warning,
                    failed == total ? QStringLiteral("移到废纸篓失败") : QStringLiteral("部分文件移到废纸篓失败"),
                    Strings::Trash::failedInfo(failed, total));
}

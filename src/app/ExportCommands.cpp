/*
 * Wires the export command to the browsing context and the long-job guard. The command is enabled
 * only while items are shown and no job runs. A trigger hands the selection, or every shown item
 * when nothing is selected, to an ExportController that this object creates and registers with the
 * guard.
 */
#include "ExportCommands.h"

#include "CommandActions.h"
#include "ExportController.h"
#include "QuitGuard.h"

#include "library/BrowsingContext.h"

ExportCommands::ExportCommands(BrowsingContext& context, QuitGuard& jobs, WorkQueue& workQueue, QWidget* window,
                               CommandActions& actions, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_jobs(jobs)
    , m_window(window)
    , m_actions(actions)
    , m_export(new ExportController(workQueue, this))
{
    jobs.add(m_export);
    connect(actions.exportSelection, &QAction::triggered, this, &ExportCommands::exportSelection);
    connect(&context, &BrowsingContext::visibleItemsChanged, this, &ExportCommands::updateCommand);
    connect(&jobs, &QuitGuard::busyChanged, this, &ExportCommands::updateCommand);
    updateCommand();
}

void ExportCommands::updateCommand()
{
    m_actions.exportSelection->setEnabled(!m_context.visibleItems().isEmpty() && !m_jobs.isBusy());
}

void ExportCommands::exportSelection()
{
    // Rechecked here as well as in updateCommand, so a trigger that arrives while a job runs does
    // nothing.
    if (m_jobs.isBusy())
        return;
    const QList<ImageItem> selected = m_context.selectedItems();
    // selectionOnly tells the export whether the sources are the user's selection or the whole
    // visible list.
    const bool selectionOnly = !selected.isEmpty();
    // A shot goes out whole: the export copies all its files.
    const QList<ImageItem>& sources = selectionOnly ? selected : m_context.visibleItems();
    if (sources.isEmpty())
        return;
    m_export->beginExport(sources, selectionOnly, m_window, m_context.folder().value_or(QString()));
}

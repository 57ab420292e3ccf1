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
    if (m_jobs.isBusy())
        return;
    const QList<ImageItem> selected = m_context.selectedItems();
    const bool selectionOnly = !selected.isEmpty();
    const QList<ImageItem>& shown = selectionOnly ? selected : m_context.visibleItems();
    if (shown.isEmpty())
        return;
    // A shot goes out whole: each of its files is a source of its own.
    QList<ImageItem> sources;
    sources.reserve(shown.size());
    for (const ImageItem& item : shown) {
        sources.append(item);
        sources.last().companions.clear();
        for (const QString& companion : item.companions)
            sources.append(ImageItem::fromFile(companion, item.modificationDate));
    }
    m_export->beginExport(sources, selectionOnly, m_window, m_context.folder().value_or(QString()));
}

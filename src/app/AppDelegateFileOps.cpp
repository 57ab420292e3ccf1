// Exporting copies and moving to the Trash: the commands, their controllers
// and what a move changes in the browsing state.
#include "AppDelegate.h"

#include "Alert.h"
#include "ExportController.h"
#include "MainWindow.h"
#include "Strings.h"
#include "TrashController.h"
#include "grid/GridCollectionView.h"

// The export controller is created on first use, parented to this controller and registered as a
// long job only once.
ExportController& AppDelegate::exportController()
{
    if (!m_exportController) {
        m_exportController = new ExportController(m_workQueue, this);
        addLongJob(m_exportController);
    }
    return *m_exportController;
}

TrashController& AppDelegate::trashController()
{
    if (!m_trashController) {
        m_trashController = new TrashController(m_workQueue, this);
        addLongJob(m_trashController);
        // The finish callback is set once at creation. It is guarded because the trash work can
        // finish after the controller is gone.
        m_trashController->onFinish = [self = QPointer(this)](const QStringList& trashed, qsizetype failed,
                                                              qsizetype total) {
            if (self)
                self->handleTrashFinished(trashed, failed, total);
        };
    }
    return *m_trashController;
}

void AppDelegate::exportSelection()
{
    if (isBusy())
        return;
    const QList<ImageItem> selected = selectedItems();
    // With nothing selected, every visible item is exported, and selectionOnly tells the
    // controller which of the two cases this is.
    const bool selectionOnly = !selected.isEmpty();
    const QList<ImageItem>& sources = selectionOnly ? selected : m_context.visibleItems();
    if (sources.isEmpty())
        return;
    // With no folder open, the controller is given an empty string as the folder.
    exportController().beginExport(sources, selectionOnly, m_window, m_currentDirectory.value_or(QString()));
}

void AppDelegate::deleteSelection()
{
    const QList<ImageItem> selected = selectedItems();
    if (selected.isEmpty() || isBusy())
        return;
    QStringList urls;
    for (const ImageItem& item : selected)
        urls.append(item.url);
    trashController().trash(urls, m_window);
}

void AppDelegate::handleTrashFinished(const QStringList& trashed, qsizetype failed, qsizetype total)
{
    updateFooter();
    if (!trashed.isEmpty()) {
        // A set makes each membership test cheap while removing items. Grid reload comes before
        // clearing the selection, because old index paths would point at shifted positions.
        const QSet<QString> gone(trashed.begin(), trashed.end());
        m_items.removeIf([&gone](const ImageItem& item) { return gone.contains(item.url); });
        rebuildVisibleItems();
        reloadFilterPopup();
        reloadGrid();
        selectIndexPaths({});
        updateFooter();
        closePreview();
        closeCompareShowing(gone);
    }
    // While the app is terminating, no failure alert is shown. The finish only advances
    // termination.
    if (m_isTerminating) {
        continueTerminationIfDone();
        return;
    }
    // The title depends on how many failed. For example, 3 failures out of 3 gets the
    // total-failure title, while 1 out of 3 gets the partial one.
    if (failed > 0)
        Alert::show(m_window, QMessageBox::Warning,
                    failed == total ? QStringLiteral("移到废纸篓失败") : QStringLiteral("部分文件移到废纸篓失败"),
                    Strings::Trash::failedInfo(failed, total));
}

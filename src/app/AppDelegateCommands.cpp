// The window's commands: the menu bar over the actions, what each action runs,
// and the one place that decides their enabled, checked and title states.
#include "AppDelegate.h"

#include "Alert.h"
#include "CommandActions.h"
#include "MainMenuBar.h"
#include "MainWindow.h"
#include "SearchField.h"
#include "Strings.h"
#include "grid/GridCollectionView.h"

#include "thumbnails/ThumbnailProvider.h"

#include <QSplitter>

void AppDelegate::buildMenuBar()
{
    // The lambdas capture a guarded pointer to the controller, so each handler can tell whether
    // the controller has already been destroyed.
    QPointer<AppDelegate> self(this);
    // Every action runs its command only while the controller is there; a
    // command's own state (a check mark, a sort title) is current right after.
    const auto command = [this, self](QAction* action, void (AppDelegate::*run)()) {
        connect(action, &QAction::triggered, this, [self, run] {
            if (!self)
                return;
            (self.data()->*run)();
            // The pointer is checked again after the command runs, because the command itself may
            // have deleted the controller.
            if (self)
                self->validateCommands();
        });
    };
    command(m_actions->about, &AppDelegate::showAbout);
    command(m_actions->checkForUpdates, &AppDelegate::checkForUpdates);
    connect(m_actions->quit, &QAction::triggered, m_window, &QWidget::close); // through the quit guard
    command(m_actions->openFolder, &AppDelegate::openFolderPanel);
    command(m_actions->clearRecent, &AppDelegate::clearRecentDirectories);
    command(m_actions->openParent, &AppDelegate::openParentFolder);
    command(m_actions->reveal, &AppDelegate::revealInFinder);
    command(m_actions->refresh, &AppDelegate::refreshDirectory);
    command(m_actions->cleanThumbnailCache, &AppDelegate::cleanThumbnailCache);
    command(m_actions->exportSelection, &AppDelegate::exportSelection);
    command(m_actions->moveToTrash, &AppDelegate::deleteSelection);
    // Undo and redo are connected straight to the ratings controller rather than through command,
    // so validateCommands does not run right after them here.
    connect(m_actions->undo, &QAction::triggered, &m_ratings, &RatingsController::undo);
    connect(m_actions->redo, &QAction::triggered, &m_ratings, &RatingsController::redo);
    command(m_actions->selectAll, &AppDelegate::selectAll);
    command(m_actions->copy, &AppDelegate::copySelectedFiles);
    // Focusing the field and then selecting its text means the next typed key replaces the old
    // query. The field is the connection's context, so the connection ends when the field goes.
    connect(m_actions->find, &QAction::triggered, m_searchField, [field = m_searchField] {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
    command(m_actions->sortByName, &AppDelegate::sortByName);
    command(m_actions->sortByDate, &AppDelegate::sortByDate);
    command(m_actions->sortByCaptureDate, &AppDelegate::sortByCaptureDate);
    command(m_actions->recursiveScan, &AppDelegate::toggleRecursiveScan);
    command(m_actions->onlyRated, &AppDelegate::toggleOnlyRated);
    command(m_actions->zoomIn, &AppDelegate::zoomIn);
    command(m_actions->zoomOut, &AppDelegate::zoomOut);
    command(m_actions->inspector, &AppDelegate::toggleInspector);
    command(m_actions->sidebar, &AppDelegate::toggleSidebar);
    command(m_actions->compare, &AppDelegate::toggleCompare);
    connect(m_actions->minimize, &QAction::triggered, m_window, &QWidget::showMinimized);
    connect(m_actions->close, &QAction::triggered, m_window, &QWidget::close);

    m_menuBar = new MainMenuBar(*m_actions);
    // Once the controller is gone, the menu gets an empty list and opening a recent folder does
    // nothing.
    m_menuBar->recentFolders = [self] { return self ? self->recentDirectories() : QStringList(); };
    m_menuBar->onOpenRecent = [self](const QString& folder) {
        if (self)
            self->loadDirectory(folder);
    };
    m_window->setMenuBar(m_menuBar);
    // The shortcuts work while the menu bar is hidden or native, too.
    m_window->addActions(m_actions->all());
    // This sets the first enabled, checked and title states before any action has run.
    validateCommands();
}

void AppDelegate::validateCommands()
{
    // Callers such as the compare window's visibility callback can reach this before buildMenuBar
    // has created the actions.
    if (!m_actions)
        return;
    const bool busy = isBusy();
    const bool hasItems = !m_context.visibleItems().isEmpty();
    const bool hasSelection = selectedCount() > 0;
    m_actions->openFolder->setEnabled(!busy);
    // Reveal and export need items but no selection, because revealInFinder falls back to the open
    // folder and exportSelection falls back to every visible item. Trash needs a selection.
    m_actions->reveal->setEnabled(hasItems && !busy);
    m_actions->exportSelection->setEnabled(hasItems && !busy);
    m_actions->moveToTrash->setEnabled(hasSelection && !busy);
    // Refresh stays enabled while busy, as long as a folder is set.
    m_actions->refresh->setEnabled(m_currentDirectory.has_value());
    m_actions->openParent->setEnabled(parentFolder().has_value());
    m_actions->selectAll->setEnabled(hasItems);
    m_actions->copy->setEnabled(hasSelection);
    // While the compare window is up, the action stays enabled so it can close it. Opening it
    // needs at least two selected items, the same minimum toggleCompare checks.
    m_actions->compare->setEnabled(isCompareVisible() || selectedCount() >= 2);
    // The inspector action follows the same pattern: it opens only onto an item, but it can always
    // close a visible panel.
    m_actions->inspector->setEnabled(hasItems || isInspectorVisible());
    m_actions->undo->setEnabled(m_ratings.canUndo());
    m_actions->redo->setEnabled(m_ratings.canRedo());
    m_actions->recursiveScan->setChecked(m_recursiveScan);
    m_actions->onlyRated->setChecked(m_onlyRated);
    m_actions->sidebar->setChecked(m_sidebarVisible);

    // Only the current sort key is checked, and only its title gets the descending suffix. For
    // example, with date descending, the date item is checked and suffixed, while the name and
    // capture-date items are unchecked and show their plain titles.
    const auto sortItem = [this](QAction* action, SortKey key, const QString& title) {
        const bool current = key == m_sortKey;
        action->setChecked(current);
        action->setText(current && !m_sortAscending ? title + QStringLiteral("（降序）") : title);
    };
    sortItem(m_actions->sortByName, SortKey::name, QStringLiteral("按名称"));
    sortItem(m_actions->sortByDate, SortKey::date, QStringLiteral("按日期"));
    sortItem(m_actions->sortByCaptureDate, SortKey::captureDate, QStringLiteral("按拍摄日期"));
}

void AppDelegate::showAbout()
{
    // The version text comes from a compile-time macro.
    Alert::show(m_window, QMessageBox::NoIcon, QStringLiteral("关于 Lumetta"),
                QStringLiteral("Lumetta ") + QStringLiteral(LUMETTA_VERSION));
}

void AppDelegate::cleanThumbnailCache()
{
    QPointer<AppDelegate> self(this);
    ThumbnailProvider::shared().cleanDiskCache(
        [self](ThumbnailDiskCache::CleanupResult result, ThumbnailDiskCache::Stats stats) {
            // The cleanup reports back later, by which time the controller or its window may be
            // gone. In that case no alert is shown.
            if (!self || !self->m_window)
                return;
            Alert::show(self->m_window, QMessageBox::Information, QStringLiteral("缩略图缓存已清理"),
                        Strings::Thumbnails::cleanupInfo(result.deletedCount, result.freedBytes, stats.fileCount,
                                                         stats.totalBytes));
        });
}

// recentDirectories reads the list back from settings, so the menu's recentFolders callback
// returns the emptied list from then on.
void AppDelegate::clearRecentDirectories() { m_settings.setRecentDirectories({}); }


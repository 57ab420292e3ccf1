/*
 * Builds the menu bar from the shared CommandActions, so a menu item and a toolbar button for one
 * command are the same QAction, with one enabled and checked state. Every submenu is fixed after
 * construction except the recent-folders one. It is rebuilt each time it is about to show, from
 * the recentFolders callback. Choosing one of its folders reports that folder through
 * onOpenRecent.
 */
#include "MainMenuBar.h"

#include "CommandActions.h"

#include "platform/FilePath.h"

MainMenuBar::MainMenuBar(CommandActions& actions, QWidget* parent)
    : QMenuBar(parent), m_actions(actions)
{
    QMenu* application = addMenu(QStringLiteral("Lumetta"));
    application->addAction(actions.about);
    application->addAction(actions.checkForUpdates);
    application->addSeparator();
    application->addAction(actions.quit);

    QMenu* file = addMenu(QStringLiteral("文件"));
    file->addAction(actions.openFolder);
    m_recentMenu = file->addMenu(QStringLiteral("打开最近使用"));
    // Connected once here. The submenu stays empty until it first opens, and each opening rebuilds
    // it, so it always reflects the list at that moment.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainMenuBar::rebuildRecentMenu);
    file->addAction(actions.openParent);
    file->addAction(actions.reveal);
    file->addSeparator();
    file->addAction(actions.refresh);
    file->addAction(actions.cleanThumbnailCache);
    file->addAction(actions.exportSelection);
    file->addSeparator();
    file->addAction(actions.moveToTrash);

    QMenu* edit = addMenu(QStringLiteral("编辑"));
    edit->addAction(actions.undo);
    edit->addAction(actions.redo);
    edit->addSeparator();
    edit->addAction(actions.selectAll);
    edit->addAction(actions.copy);

    QMenu* view = addMenu(QStringLiteral("显示"));
    QMenu* sort = view->addMenu(QStringLiteral("排序方式"));
    sort->addActions({actions.sortByName, actions.sortByDate, actions.sortByCaptureDate, actions.sortByFocus});
    view->addAction(actions.recursiveScan);
    view->addAction(actions.mergePairs);
    view->addAction(actions.showCullingMarks);
    view->addAction(actions.onlyRated);
    QMenu* filter = view->addMenu(QStringLiteral("筛选"));
    filter->addActions({actions.minimumStars.begin(), actions.minimumStars.end()});
    filter->addSeparator();
    filter->addActions({actions.unratedOnly, actions.rejectedOnly, actions.hideRejected});
    filter->addSeparator();
    filter->addActions({actions.blurryOnly, actions.bestOnly, actions.burstsOnly});
    filter->addSeparator();
    // The entry at index 0 is placed after the others, not first. The rating and label submenus
    // below follow the same order.
    filter->addActions({actions.labelFilter.begin() + 1, actions.labelFilter.end()});
    filter->addAction(actions.labelFilter[0]);
    view->addSeparator();
    view->addAction(actions.zoomIn);
    view->addAction(actions.zoomOut);
    view->addSeparator();
    view->addAction(actions.inspector);
    view->addAction(actions.sidebar);
    view->addAction(actions.compare);

    QMenu* photo = addMenu(QStringLiteral("照片"));
    QMenu* rating = photo->addMenu(QStringLiteral("评分"));
    rating->addActions({actions.rate.begin() + 1, actions.rate.end()});
    rating->addAction(actions.rate[0]);
    photo->addAction(actions.reject);
    QMenu* label = photo->addMenu(QStringLiteral("标签"));
    label->addActions({actions.label.begin() + 1, actions.label.end()});
    label->addAction(actions.label[0]);
    photo->addSeparator();
    photo->addActions({actions.rejectBlurry, actions.keepBestOfBursts});
    photo->addSeparator();
    photo->addAction(actions.deleteRejected);
    photo->addSeparator();
    photo->addAction(actions.autoAdvance);

    QMenu* window = addMenu(QStringLiteral("窗口"));
    window->addAction(actions.minimize);
    window->addAction(actions.close);
}

void MainMenuBar::rebuildRecentMenu()
{
    // Only the folder items are ours; "清空菜单" is a command and survives.
    for (QAction* action : m_recentMenu->actions()) {
        // Every action is detached, but only those the menu owns are deleted. These are the folder
        // items, the placeholder and the separator that addAction and addSeparator made. Shared
        // commands such as clearRecent are only detached and are added again below.
        m_recentMenu->removeAction(action);
        if (action->parent() == m_recentMenu)
            delete action;
    }
    // With no recentFolders callback, only the placeholder shows. With one, at most recentLimit
    // folders are kept: 14 listed gives the first 10.
    const QStringList folders = recentFolders ? recentFolders().mid(0, recentLimit) : QStringList();
    for (const QString& folder : folders) {
        QAction* item = m_recentMenu->addAction(FilePath::displayName(folder));
        // The folder is captured by value, so each item opens the path it was built for even if
        // the owner's list changes later.
        connect(item, &QAction::triggered, this, [this, folder] {
            if (onOpenRecent)
                onOpenRecent(folder);
        });
    }
    if (folders.isEmpty())
        m_recentMenu->addAction(QStringLiteral("无最近文件夹"))->setEnabled(false);
    m_recentMenu->addSeparator();
    m_recentMenu->addAction(m_actions.clearRecent);
}

#pragma once

#include <QAction>
#include <QKeySequence>
#include <QObject>

// Every command of the main window as one QAction, made once. The menu bar,
// the toolbar, the grid's keys and the shortcuts all trigger these; the owner
// connects them and keeps their enabled, checked and title states current, so
// a disabled command is disabled for its shortcut too.
class CommandActions : public QObject {
public:
    explicit CommandActions(QObject* parent = nullptr);

    QList<QAction*> all() const { return findChildren<QAction*>(Qt::FindDirectChildrenOnly); }

    QAction* const about = make(QStringLiteral("关于 Lumetta"));
    QAction* const checkForUpdates = make(QStringLiteral("检查更新…"));
    QAction* const quit = make(QStringLiteral("退出 Lumetta"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QAction* const openFolder = make(QStringLiteral("打开文件夹…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* const clearRecent = make(QStringLiteral("清空菜单"));
    QAction* const openParent = make(QStringLiteral("上一级"), QKeySequence(Qt::ALT | Qt::Key_Up));
    QAction* const reveal = make(QStringLiteral("在 Finder 中显示"), QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* const refresh = make(QStringLiteral("刷新"));
    QAction* const cleanThumbnailCache = make(QStringLiteral("清理缩略图缓存…"));
    QAction* const exportSelection = make(QStringLiteral("导出…"), QKeySequence(Qt::CTRL | Qt::Key_E));
    // The grid maps Backspace here too; a window-wide Backspace would fire from the sidebar.
    QAction* const moveToTrash = make(QStringLiteral("移到废纸篓"), QKeySequence(Qt::Key_Delete));

    QAction* const undo = make(QStringLiteral("撤销"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* const redo = make(QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QAction* const selectAll = make(QStringLiteral("全选"), QKeySequence(Qt::CTRL | Qt::Key_A));
    QAction* const copy = make(QStringLiteral("拷贝"), QKeySequence(Qt::CTRL | Qt::Key_C));
    // No menu item: the search field's shortcut.
    QAction* const find = make(QStringLiteral("搜索"), QKeySequence(Qt::CTRL | Qt::Key_F));

    QAction* const sortByName = make(QStringLiteral("按名称"), QKeySequence(Qt::CTRL | Qt::Key_1), true);
    QAction* const sortByDate = make(QStringLiteral("按日期"), QKeySequence(Qt::CTRL | Qt::Key_2), true);
    QAction* const sortByCaptureDate = make(QStringLiteral("按拍摄日期"), QKeySequence(Qt::CTRL | Qt::Key_3), true);
    QAction* const recursiveScan = make(QStringLiteral("包含子文件夹"), {}, true);
    QAction* const onlyRated = make(QStringLiteral("仅显示已评分"), {}, true);
    QAction* const zoomIn = make(QStringLiteral("放大缩略图"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QAction* const zoomOut = make(QStringLiteral("缩小缩略图"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QAction* const inspector = make(QStringLiteral("显示文件信息"), QKeySequence(Qt::CTRL | Qt::Key_I));
    QAction* const sidebar = make(QStringLiteral("显示侧边栏"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), true);
    QAction* const compare = make(QStringLiteral("并排对比"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    QAction* const minimize = make(QStringLiteral("最小化"), QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* const close = make(QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_W));

private:
    QAction* make(const QString& title, const QKeySequence& shortcut = {}, bool checkable = false);
};

#pragma once

#include "ratings/ColourLabel.h"

#include <QAction>
#include <QKeySequence>
#include <QObject>

#include <array>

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
    QAction* const sortByFocus = make(QStringLiteral("按清晰度"), QKeySequence(Qt::CTRL | Qt::Key_4), true);
    QAction* const recursiveScan = make(QStringLiteral("包含子文件夹"), {}, true);
    QAction* const onlyRated = make(QStringLiteral("仅显示已评分"), {}, true);
    QAction* const mergePairs = make(QStringLiteral("合并 RAW+JPEG"), {}, true);
    QAction* const showCullingMarks = make(QStringLiteral("显示模糊与曝光标记"), {}, true);
    QAction* const zoomIn = make(QStringLiteral("放大缩略图"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QAction* const zoomOut = make(QStringLiteral("缩小缩略图"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QAction* const inspector = make(QStringLiteral("显示文件信息"), QKeySequence(Qt::CTRL | Qt::Key_I));
    QAction* const sidebar = make(QStringLiteral("显示侧边栏"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), true);
    QAction* const compare = make(QStringLiteral("并排对比"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    // 照片: marking the selection. The keys are the grid's, the preview's and
    // compare's own (by their position on the keyboard); the menu shows them.
    // rate[n]: n stars, rate[0] clears.
    const std::array<QAction*, 6> rate = {
        marking(QStringLiteral("清除星级"), Qt::Key_0), marking(QStringLiteral("1 星"), Qt::Key_1),
        marking(QStringLiteral("2 星"), Qt::Key_2),    marking(QStringLiteral("3 星"), Qt::Key_3),
        marking(QStringLiteral("4 星"), Qt::Key_4),    marking(QStringLiteral("5 星"), Qt::Key_5)};
    QAction* const reject = marking(QStringLiteral("拒绝"), Qt::Key_X);
    // label[n]: the label of stored value n; label[0] takes the label off.
    const std::array<QAction*, 6> label = {
        marking(QStringLiteral("无标签")),           marking(QStringLiteral("红色"), Qt::Key_6),
        marking(QStringLiteral("黄色"), Qt::Key_7), marking(QStringLiteral("绿色"), Qt::Key_8),
        marking(QStringLiteral("蓝色"), Qt::Key_9), marking(QStringLiteral("紫色"))};
    // Culling by the focus marks, each one undoable step; off until the folder's frames are measured.
    QAction* const rejectBlurry = make(QStringLiteral("拒绝模糊的照片"));
    QAction* const keepBestOfBursts = make(QStringLiteral("每组只保留最佳"));
    QAction* const deleteRejected = make(QStringLiteral("删除已拒绝的照片…"));
    QAction* const autoAdvance = make(QStringLiteral("评分后自动前进"), {}, true);

    // 显示 ▸ 筛选: what the rating and label filter lets through; all checkable.
    // minimumStars[n - 1]: at least n stars.
    const std::array<QAction*, 5> minimumStars = {
        make(QStringLiteral("≥ 1★"), {}, true), make(QStringLiteral("≥ 2★"), {}, true),
        make(QStringLiteral("≥ 3★"), {}, true), make(QStringLiteral("≥ 4★"), {}, true),
        make(QStringLiteral("≥ 5★"), {}, true)};
    QAction* const unratedOnly = make(QStringLiteral("仅未评分"), {}, true);
    QAction* const rejectedOnly = make(QStringLiteral("仅已拒绝"), {}, true);
    QAction* const hideRejected = make(QStringLiteral("隐藏已拒绝"), {}, true);
    // By the culling marks: blurry frames, the best frame of each burst, frames of bursts.
    QAction* const blurryOnly = make(QStringLiteral("仅模糊"), {}, true);
    QAction* const bestOnly = make(QStringLiteral("仅每组最佳"), {}, true);
    QAction* const burstsOnly = make(QStringLiteral("仅连拍"), {}, true);
    // labelFilter[n]: images with the label of stored value n; [0] those without.
    const std::array<QAction*, 6> labelFilter = {
        make(QStringLiteral("无标签"), {}, true), make(QStringLiteral("红色"), {}, true),
        make(QStringLiteral("黄色"), {}, true),   make(QStringLiteral("绿色"), {}, true),
        make(QStringLiteral("蓝色"), {}, true),   make(QStringLiteral("紫色"), {}, true)};

    QAction* const minimize = make(QStringLiteral("最小化"), QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* const close = make(QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_W));

private:
    QAction* make(const QString& title, const QKeySequence& shortcut = {}, bool checkable = false);
    // A marking command: its key shows in the menu but is not a window
    // shortcut, so the views' own key handling keeps it.
    QAction* marking(const QString& title, Qt::Key key = Qt::Key_unknown);
};

#pragma once

#include "GridFlowLayout.h"
#include "GridIndexPathHash.h"
#include "ThumbnailSource.h"

#include "KeyMap.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GridDataSource;
class ImageCell;
class SectionHeaderView;

// The thumbnail grid: a virtualised flow of sections on a scroll area. Only the
// visible items have cells, and cells leaving the screen are reused. Keys and
// clicks become callbacks; the owner answers them through the data source.
class GridCollectionView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit GridCollectionView(QWidget* parent = nullptr);
    ~GridCollectionView() override;

    std::function<void()> onSpacePressed;
    std::function<void(GridIndexPath)> onDoubleClick;
    // The user changed the selection with the mouse.
    std::function<void()> onSelectionChanged;
    std::function<void()> onDeletePressed;
    std::function<void(int step, bool extending)> onArrowMoved; // arrows and Page Up / Page Down
    std::function<void(bool toLast, bool extending)> onMovedToEnd; // Home / End
    KeyMap::MarkKeyHandler onMarkKey; // marks the selection
    // A click on a cell's stack count; it leaves the selection as it was.
    std::function<void(GridIndexPath)> onStackCountClicked;
    // The key that opens or closes the selected burst.
    std::function<void()> onStackKeyPressed;

    // Not owned; must outlive the view or be reset before it goes.
    void setDataSource(GridDataSource* dataSource);
    void setThumbnailSource(ThumbnailSource thumbnails);

    QSize itemSize() const { return m_layout.itemSize(); }
    void setItemSize(QSize size);
    // Asks the data source for everything again and reconfigures the visible cells.
    void reloadData();

    // How many items an up or down arrow skips.
    int itemsPerRow() const { return m_layout.itemsPerRow(); }
    // How many items Page Up or Page Down skips: the rows a screen holds.
    int itemsPerPage() const;

    // Selection changes made through these do not call onSelectionChanged.
    QList<GridIndexPath> selectedIndexPaths() const; // grid order
    bool isSelected(const GridIndexPath& path) const { return m_selection.contains(path); }
    qsizetype selectedCount() const { return m_selection.size(); }
    void setSelectedIndexPaths(const QList<GridIndexPath>& paths);
    void selectAll();
    // Scrolls the least distance that shows the whole item below its section header.
    void scrollToItem(const GridIndexPath& path);

    std::optional<GridIndexPath> indexPathAt(QPoint viewportPoint) const;
    QRect visualRect(const GridIndexPath& path) const; // viewport coordinates
    ImageCell* visibleCell(const GridIndexPath& path) const;

    // The cells on screen now, by their item.
    const QHash<GridIndexPath, ImageCell*>& visibleCells() const { return m_visibleCells; }
    QList<GridIndexPath> visibleIndexPaths() const; // grid order
    const GridFlowLayout& flowLayout() const { return m_layout; }

    // The menu switch for the best frame's, focus and exposure marks, on every cell now and later.
    bool showsCullingMarks() const { return m_showsCullingMarks; }
    void setShowsCullingMarks(bool shows);

signals:
    // Every cell was made again from the data source.
    void reloaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int scrollOffset() const;
    QPoint toContent(QPoint viewportPoint) const { return viewportPoint + QPoint(0, scrollOffset()); }
    void updateScrollBars();
    void layoutVisibleCells();
    void prefetchAround(const QRect& visible);
    void recycleAllCells();
    ImageCell* dequeueCell();
    void setSelection(QSet<GridIndexPath> selection);
    void notifySelectionChanged();

    // Mouse handling, in GridCollectionViewMouse.cpp.
    void pressItem(const GridIndexPath& path, Qt::KeyboardModifiers modifiers);
    bool isOnStackCount(const GridIndexPath& path, QPoint viewportPoint) const;
    void updateBand(QPoint viewportPoint);
    void autoscrollStep();
    void startDrag();
    void endBand();

    GridDataSource* m_dataSource = nullptr;
    ThumbnailSource m_thumbnails;
    GridFlowLayout m_layout;

    std::vector<std::unique_ptr<ImageCell>> m_cells; // every cell ever made; bounded by a screenful
    QHash<GridIndexPath, ImageCell*> m_visibleCells;
    QList<ImageCell*> m_reusableCells;
    QHash<qsizetype, SectionHeaderView*> m_visibleHeaders;
    std::vector<std::unique_ptr<SectionHeaderView>> m_headers;
    QList<SectionHeaderView*> m_reusableHeaders;
    QSet<GridIndexPath> m_prefetched;
    bool m_showsCullingMarks = true;

    QSet<GridIndexPath> m_selection;
    std::optional<GridIndexPath> m_clickAnchor; // where a Shift-click range starts

    // The rubber band, in content coordinates.
    std::optional<QPoint> m_bandStart;
    std::optional<QRect> m_bandRect;
    QSet<GridIndexPath> m_bandBaseSelection;
    QPoint m_lastMousePoint; // viewport coordinates, for autoscroll
    QTimer m_autoscrollTimer;

    // A press on an item that may turn into a drag, or collapse the selection on release.
    std::optional<GridIndexPath> m_pressedItem;
    QPoint m_pressPoint;
    bool m_collapseOnRelease = false;
    // What a click on a selected item collapsed, until the click turns out to be
    // the first of a double click, which opens the whole selection again.
    std::optional<QSet<GridIndexPath>> m_collapsedSelection;
};

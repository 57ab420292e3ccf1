// The grid's mouse: click selection, the rubber band with autoscroll, drag-out.
#include "GridCollectionView.h"

#include "GridDataSource.h"
#include "ImageCell.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
// The band autoscrolls while the pointer is within this many pixels of the viewport's top or
// bottom, or beyond it; autoscrollStep() scrolls one pixel per pixel of depth into that strip,
// capped at autoscrollMaxStep per tick.
constexpr int autoscrollMargin = 16;
constexpr int autoscrollMaxStep = 60;
} // namespace

// Only the left button is handled here; other buttons go to the base class. The band anchor is
// stored in content coordinates, so autoscroll moves the content under it without moving the
// anchor.
void GridCollectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // Set before pressItem(), which copies it into m_pressPoint as the origin of the drag-distance
    // test.
    m_lastMousePoint = point;
    if (const std::optional<GridIndexPath> path = indexPathAt(point)) {
        // The count is a button on the cell: it opens or closes the burst, and selects nothing.
        if (isOnStackCount(*path, point)) {
            if (onStackCountClicked)
                onStackCountClicked(*path);
            return;
        }
        pressItem(*path, event->modifiers());
        return;
    }
    // Empty space arms the band; with Shift or Ctrl it adds to what is selected.
    m_bandStart = toContent(point);
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // Each band move adds its items to this snapshot, so shrinking the band drops only what
        // the band itself added.
        m_bandBaseSelection = m_selection;
    } else {
        m_bandBaseSelection.clear();
        // A plain press on empty space deselects at once; the notice comes from endBand() when the
        // button is released.
        setSelection({});
        viewport()->update();
    }
}

void GridCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press of the pair already selected; the second only opens.
    if (event->button() != Qt::LeftButton)
        return;
    // Taken and cleared before anything else, so a collapse left by an earlier click cannot be
    // restored by a later double click.
    const std::optional<QSet<GridIndexPath>> collapsed = std::exchange(m_collapsedSelection, std::nullopt);
    if (const std::optional<GridIndexPath> path = indexPathAt(event->position().toPoint())) {
        // A quick second click on the count opens nothing; the first did the count's work.
        if (isOnStackCount(*path, event->position().toPoint()))
            return;
        // Reopens the collapsed selection only if the second click hit one of its items and the
        // first release left exactly that item selected; e.g. with A, B and C selected,
        // double-clicking B collapses to B on the first release, then reopens A, B and C here
        // before onDoubleClick(B).
        if (collapsed && collapsed->contains(*path) && m_selection == QSet<GridIndexPath>{*path}) {
            setSelection(*collapsed);
            viewport()->update();
            notifySelectionChanged();
        }
        if (onDoubleClick)
            onDoubleClick(*path);
    }
}

// The point is tested against the cell's stackCountRect() as it is, so both are in viewport
// coordinates; an item without a visible cell has no count to hit.
bool GridCollectionView::isOnStackCount(const GridIndexPath& path, QPoint viewportPoint) const
{
    const ImageCell* cell = visibleCell(path);
    return cell && cell->view().stackCountRect().contains(viewportPoint);
}

void GridCollectionView::pressItem(const GridIndexPath& path, Qt::KeyboardModifiers modifiers)
{
    // Cleared first so only the branch for an already selected item can arm the collapse.
    m_collapseOnRelease = false;
    QSet<GridIndexPath> selection = m_selection;
    if (modifiers & Qt::ControlModifier) {
        // QSet::remove returns false when the item was absent, so this one call toggles it.
        if (!selection.remove(path))
            selection.insert(path);
        m_clickAnchor = path;
    } else if (modifiers & Qt::ShiftModifier && m_clickAnchor) {
        // Adds the range from anchor to item in grid order, across sections, keeping what was
        // selected; the anchor stays put, so repeated Shift-clicks all measure from the same item.
        // Shift without an anchor falls through to the branches below.
        for (const GridIndexPath& item : m_layout.itemsBetween(*m_clickAnchor, path))
            selection.insert(item);
    } else if (selection.contains(path)) {
        // Keep the selection for a drag; a plain click collapses it on release.
        m_collapseOnRelease = selection.size() > 1;
        m_clickAnchor = path;
    } else {
        selection = {path};
        m_clickAnchor = path;
    }
    const bool changed = selection != m_selection;
    setSelection(std::move(selection));
    // A Ctrl-click that deselected the item leaves no pressed item, so moving afterwards starts no
    // drag.
    m_pressedItem = m_selection.contains(path) ? std::optional(path) : std::nullopt;
    m_pressPoint = m_lastMousePoint;
    if (changed) {
        viewport()->update();
        notifySelectionChanged();
    }
}

// With the button held, a band in progress reselects on every move, and the autoscroll timer runs
// while the pointer is in the edge strip or outside the viewport and stops once it is back inside.
void GridCollectionView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_lastMousePoint = event->position().toPoint();
    if (m_bandStart) {
        updateBand(m_lastMousePoint);
        const bool outside = m_lastMousePoint.y() < autoscrollMargin
                          || m_lastMousePoint.y() >= viewport()->height() - autoscrollMargin;
        // Started only when idle, since QTimer::start() on a running timer would restart its
        // interval on every move.
        if (outside && !m_autoscrollTimer.isActive())
            m_autoscrollTimer.start();
        else if (!outside)
            m_autoscrollTimer.stop();
        return;
    }
    // Manhattan distance from the press, e.g. 3 right and 2 down is 5; at or past
    // startDragDistance() the drag starts, and startDrag() clears m_pressedItem so one press
    // starts one drag.
    if (m_pressedItem && (m_lastMousePoint - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void GridCollectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    if (m_bandStart) {
        endBand();
        return;
    }
    // Drops any collapse kept from an earlier click; only this release can keep a new one for
    // mouseDoubleClickEvent() to restore.
    m_collapsedSelection.reset();
    if (m_collapseOnRelease && m_pressedItem) {
        // Kept so that a double click following this click can reopen the whole selection.
        m_collapsedSelection = m_selection;
        setSelection({*m_pressedItem});
        viewport()->update();
        notifySelectionChanged();
    }
    m_collapseOnRelease = false;
    m_pressedItem.reset();
}

void GridCollectionView::updateBand(QPoint viewportPoint)
{
    // The band runs from the content-space anchor to the pointer mapped with the current scroll
    // offset, so autoscroll grows it; normalized() lets it be dragged up or left.
    const QRect band = QRect(*m_bandStart, toContent(viewportPoint)).normalized();
    m_bandRect = band;
    QSet<GridIndexPath> selection = m_bandBaseSelection;
    for (const GridIndexPath& path : m_layout.itemsIntersecting(band))
        selection.insert(path);
    const bool changed = selection != m_selection;
    setSelection(std::move(selection));
    // Repaints even when the selection is the same, because the band rectangle itself moved.
    viewport()->update();
    if (changed)
        notifySelectionChanged();
}

void GridCollectionView::autoscrollStep()
{
    const int y = m_lastMousePoint.y();
    int step = 0;
    // E.g. y = 10 scrolls by −6 per tick and y = −100 by the cap of −60; on a 500 px viewport y =
    // 490 scrolls by +7.
    if (y < autoscrollMargin)
        step = std::max(-autoscrollMaxStep, y - autoscrollMargin);
    else if (y >= viewport()->height() - autoscrollMargin)
        step = std::min(autoscrollMaxStep, y - (viewport()->height() - autoscrollMargin) + 1);
    // The timer also stops itself once no band is armed or the pointer has left the edge strip.
    if (!m_bandStart || step == 0) {
        m_autoscrollTimer.stop();
        return;
    }
    // scrollContentsBy() follows with the band.
    verticalScrollBar()->setValue(scrollOffset() + step);
}

void GridCollectionView::endBand()
{
    // Clears the timer and all band state; the selection the band built stays as it is.
    m_autoscrollTimer.stop();
    m_bandStart.reset();
    m_bandRect.reset();
    m_bandBaseSelection.clear();
    viewport()->update();
    notifySelectionChanged();
}

// Drags the whole selection in grid order, not only the pressed item. The press state is cleared
// first, so the release that follows neither collapses the selection nor starts another drag.
void GridCollectionView::startDrag()
{
    const GridIndexPath pressed = *m_pressedItem;
    m_pressedItem.reset();
    m_collapseOnRelease = false;
    if (!m_dataSource)
        return;
    QMimeData* data = m_dataSource->dragData(selectedIndexPaths());
    if (!data)
        return;
    // The drag object is parented to the view; exec() runs until the drop ends and asks only for a
    // copy.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (ImageCell* cell = visibleCell(pressed)) {
        drag->setPixmap(cell->view().snapshot(devicePixelRatioF()));
        // The hot spot is the press point's offset from the cell frame's corner, so the snapshot
        // stays where the pointer grabbed it.
        drag->setHotSpot(m_pressPoint - cell->view().frame().topLeft());
    }
    drag->exec(Qt::CopyAction);
}

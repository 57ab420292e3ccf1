/*
 * A vertically scrolling grid that paints its cells and section headers on the viewport itself
 * rather than as child widgets. GridFlowLayout holds the section sizes and answers all geometry.
 * layoutVisibleCells keeps exactly the cells and headers that meet the viewport, taking them from
 * reuse pools, and paintEvent paints them. reloadData rebuilds the layout from the data source,
 * recycles every cell and drops selected paths that no longer exist. Selection is a set of index
 * paths copied into the visible cells, and keys pass through KeyMap to callbacks that leave moving
 * and marking to the owner.
 */
#include "GridCollectionView.h"

#include "GridAccessible.h"
#include "GridColors.h"
#include "GridDataSource.h"
#include "ImageCell.h"
#include "SectionHeaderView.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

GridCollectionView::GridCollectionView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // The factory must be in place before accessibility queries reach this widget.
    GridAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    // Every 30 ms while running, the timer calls autoscrollStep.
    m_autoscrollTimer.setInterval(30);
    connect(&m_autoscrollTimer, &QTimer::timeout, this, &GridCollectionView::autoscrollStep);
}

GridCollectionView::~GridCollectionView() = default;

void GridCollectionView::setDataSource(GridDataSource* dataSource)
{
    m_dataSource = dataSource;
    // Setting a source reloads at once; a null source leaves an empty layout.
    reloadData();
}

void GridCollectionView::setThumbnailSource(ThumbnailSource thumbnails) { m_thumbnails = std::move(thumbnails); }

void GridCollectionView::setItemSize(QSize size)
{
    m_layout.setItemSize(size);
    // Item size changes the content height, so the scroll range is updated before the relayout.
    updateScrollBars();
    layoutVisibleCells();
}

void GridCollectionView::reloadData()
{
    QList<GridFlowLayout::Section> sections;
    if (m_dataSource) {
        const qsizetype count = m_dataSource->numberOfSections();
        sections.reserve(count);
        for (qsizetype section = 0; section < count; ++section)
            sections.append({m_dataSource->numberOfItems(section), m_dataSource->headerHeight(section)});
    }
    m_layout.setSections(std::move(sections));
    // Every cell goes back to the pool because a path may now name a different item, and
    // configureCell runs again for each.
    recycleAllCells();
    // Emptying the prefetch set makes the next layout request all neighbouring items again.
    m_prefetched.clear();

    // Selected paths that no longer exist in the new layout are dropped; the rest are kept as they
    // are.
    QSet<GridIndexPath> kept;
    for (const GridIndexPath& path : std::as_const(m_selection)) {
        if (m_layout.isValid(path))
            kept.insert(path);
    }
    m_selection = std::move(kept);
    if (m_clickAnchor && !m_layout.isValid(*m_clickAnchor))
        m_clickAnchor.reset();

    updateScrollBars();
    layoutVisibleCells();
    viewport()->update();
    // Listeners get the signal only after cells, scroll range and selection match the new data.
    emit reloaded();
}

int GridCollectionView::scrollOffset() const { return verticalScrollBar()->value(); }

void GridCollectionView::updateScrollBars()
{
    // The width is set first because contentHeight depends on how many items fit across.
    m_layout.setWidth(viewport()->width());
    const int page = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // Example: content 3000 high in an 800-high viewport scrolls from 0 to 2200; shorter content
    // gets a range of 0.
    bar->setRange(0, std::max(0, m_layout.contentHeight() - page));
    bar->setPageStep(page);
    // A single step is a third of a row: a row of 210 including spacing gives 70, and it is never
    // less than 1.
    bar->setSingleStep(std::max(1, (m_layout.itemSize().height() + GridFlowLayout::spacing) / 3));
}

void GridCollectionView::resizeEvent(QResizeEvent*)
{
    updateScrollBars();
    layoutVisibleCells();
}

void GridCollectionView::scrollContentsBy(int, int)
{
    layoutVisibleCells();
    // Scrolling moves the content under a mouse that stays still, so a rubber band in progress is
    // recomputed from the last mouse point.
    if (m_bandStart)
        updateBand(m_lastMousePoint);
    viewport()->update();
}

void GridCollectionView::recycleAllCells()
{
    for (ImageCell* cell : std::as_const(m_visibleCells)) {
        // Each cell is reset before pooling; headers go back as they are and get a fresh title
        // when reused.
        cell->prepareForReuse();
        m_reusableCells.append(cell);
    }
    m_visibleCells.clear();
    for (SectionHeaderView* header : std::as_const(m_visibleHeaders))
        m_reusableHeaders.append(header);
    m_visibleHeaders.clear();
}

ImageCell* GridCollectionView::dequeueCell()
{
    if (!m_reusableCells.isEmpty())
        return m_reusableCells.takeLast();
    // A new cell is parented to the viewport, owned by m_cells, and takes the current culling flag
    // so it matches cells made earlier.
    m_cells.push_back(std::make_unique<ImageCell>(viewport(), &m_thumbnails));
    m_cells.back()->view().setShowsCullingMarks(m_showsCullingMarks);
    return m_cells.back().get();
}

void GridCollectionView::setShowsCullingMarks(bool shows)
{
    m_showsCullingMarks = shows;
    // All cells ever made get the flag, pooled ones too, so a reused cell shows it right.
    for (const std::unique_ptr<ImageCell>& cell : m_cells)
        cell->view().setShowsCullingMarks(shows);
}

void GridCollectionView::layoutVisibleCells()
{
    const int top = scrollOffset();
    const QRect visible(0, top, viewport()->width(), viewport()->height());
    // The visible rectangle is in content coordinates, offset by the scroll value.
    const QList<GridIndexPath> paths = m_layout.itemsIntersecting(visible);
    const QSet<GridIndexPath> wanted(paths.cbegin(), paths.cend());

    // Cells leaving the view are pooled first so the same pass can reuse them for newly visible
    // paths.
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->prepareForReuse();
        m_reusableCells.append(it.value());
        it = m_visibleCells.erase(it);
    }
    for (const GridIndexPath& path : paths) {
        // operator[] inserts null for a path not yet shown, so only new cells are configured;
        // cells already on screen keep their content and just move.
        ImageCell*& cell = m_visibleCells[path];
        if (!cell) {
            cell = dequeueCell();
            cell->setSelected(m_selection.contains(path));
            if (m_dataSource)
                m_dataSource->configureCell(*cell, path);
        }
        // Frames are in viewport coordinates: the content rect shifted up by the scroll offset.
        cell->view().setFrame(m_layout.itemRect(path).translated(0, -top));
    }

    // The sections come back as a half-open range [first, last); bottom + 1 is used because
    // QRect's bottom is inclusive.
    const auto [firstSection, lastSection] = m_layout.sectionsIntersecting(visible.top(), visible.bottom() + 1);
    for (auto it = m_visibleHeaders.begin(); it != m_visibleHeaders.end();) {
        if (it.key() >= firstSection && it.key() < lastSection) {
            ++it;
            continue;
        }
        m_reusableHeaders.append(it.value());
        it = m_visibleHeaders.erase(it);
    }
    for (qsizetype section = firstSection; section < lastSection; ++section) {
        // A section whose header height is zero or less gets no header view.
        if (m_layout.headerHeight(section) <= 0)
            continue;
        SectionHeaderView*& header = m_visibleHeaders[section];
        if (!header) {
            if (m_reusableHeaders.isEmpty()) {
                m_headers.push_back(std::make_unique<SectionHeaderView>(viewport()));
                header = m_headers.back().get();
            } else {
                header = m_reusableHeaders.takeLast();
            }
            header->setTitle(m_dataSource ? m_dataSource->headerTitle(section) : QString());
        }
        // The layout is given the scroll offset for the header rect, which is then moved into
        // viewport coordinates like the cells.
        header->setFrame(m_layout.pinnedHeaderRect(section, top).translated(0, -top));
    }

    prefetchAround(visible);
}

void GridCollectionView::prefetchAround(const QRect& visible)
{
    if (!m_dataSource || visible.isEmpty())
        return;
    // A screen ahead first, nearest first, then a screen behind, nearest first.
    QList<GridIndexPath> ahead = m_layout.itemsIntersecting(visible.translated(0, visible.height()));
    QList<GridIndexPath> behind = m_layout.itemsIntersecting(visible.translated(0, -visible.height()));
    // Reversed so that, behind, the rows nearest the visible ones are requested first.
    std::reverse(behind.begin(), behind.end());

    QSet<GridIndexPath> window;
    QList<GridIndexPath> fresh;
    for (const QList<GridIndexPath>* side : {&ahead, &behind}) {
        for (const GridIndexPath& path : *side) {
            // Cells on screen and paths already queued in this pass are skipped.
            if (m_visibleCells.contains(path) || window.contains(path))
                continue;
            window.insert(path);
            // Only paths outside the previous window are sent, and the window replaces
            // m_prefetched, so a path that leaves it and comes back is asked for again.
            if (!m_prefetched.contains(path))
                fresh.append(path);
        }
    }
    m_prefetched = std::move(window);
    if (!fresh.isEmpty())
        m_dataSource->prefetch(fresh);
}

void GridCollectionView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    // Only cells meeting the dirty rect are painted.
    for (ImageCell* cell : std::as_const(m_visibleCells)) {
        if (cell->view().frame().intersects(dirty))
            cell->view().paint(painter);
    }
    // Headers are painted after the cells, so they lie on top of them, and without antialiasing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const SectionHeaderView* header : std::as_const(m_visibleHeaders)) {
        if (header->frame().intersects(dirty))
            header->paint(painter);
    }
    if (m_bandRect) {
        const QPalette& palette = viewport()->palette();
        // The band is kept in content coordinates and shifted into the viewport here.
        const QRect band = m_bandRect->translated(0, -scrollOffset());
        painter.setPen(GridColors::faded(GridColors::accent(palette), 0.5));
        painter.setBrush(GridColors::faded(GridColors::accent(palette), 0.12));
        // Shrinking by one keeps the one-pixel outline inside the band's own rect.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

QList<GridIndexPath> GridCollectionView::selectedIndexPaths() const
{
    QList<GridIndexPath> paths(m_selection.cbegin(), m_selection.cend());
    // QSet has no order, so the paths are sorted before they are returned.
    std::sort(paths.begin(), paths.end());
    return paths;
}

void GridCollectionView::setSelection(QSet<GridIndexPath> selection)
{
    m_selection = std::move(selection);
    // Only visible cells are updated here; cells shown later get their state when
    // layoutVisibleCells creates them.
    for (auto it = m_visibleCells.cbegin(); it != m_visibleCells.cend(); ++it)
        it.value()->setSelected(m_selection.contains(it.key()));
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
}

void GridCollectionView::setSelectedIndexPaths(const QList<GridIndexPath>& paths)
{
    QSet<GridIndexPath> selection;
    for (const GridIndexPath& path : paths) {
        // Paths the layout does not hold are left out.
        if (m_layout.isValid(path))
            selection.insert(path);
    }
    setSelection(std::move(selection));
}

void GridCollectionView::selectAll()
{
    QSet<GridIndexPath> selection;
    for (qsizetype section = 0; section < m_layout.sectionCount(); ++section) {
        for (qsizetype item = 0; item < m_layout.itemCount(section); ++item)
            selection.insert({section, item});
    }
    setSelection(std::move(selection));
}

void GridCollectionView::notifySelectionChanged()
{
    // setSelection never calls this, so code that changes the selection calls it as well.
    if (onSelectionChanged)
        onSelectionChanged();
}

void GridCollectionView::scrollToItem(const GridIndexPath& path)
{
    const QRect rect = m_layout.itemRect(path);
    // An empty rect, as for a path the layout does not hold, scrolls nothing.
    if (rect.isEmpty())
        return;
    const int top = scrollOffset();
    const int header = m_layout.headerHeight(path.section);
    const int page = viewport()->height();
    // An item whose top, less its section's header height, lies above the view is scrolled down to
    // that point less the spacing. One whose bottom lies below the view is scrolled so the bottom
    // plus the spacing meets the view's bottom.
    if (rect.top() - header < top)
        verticalScrollBar()->setValue(rect.top() - header - GridFlowLayout::spacing);
    else if (rect.bottom() >= top + page)
        verticalScrollBar()->setValue(rect.bottom() + 1 + GridFlowLayout::spacing - page);
}

std::optional<GridIndexPath> GridCollectionView::indexPathAt(QPoint viewportPoint) const
{
    // toContent shifts viewport coordinates by the scroll offset for the layout's hit test.
    return m_layout.itemAt(toContent(viewportPoint));
}

QRect GridCollectionView::visualRect(const GridIndexPath& path) const
{
    return m_layout.itemRect(path).translated(0, -scrollOffset());
}

// Null when the path has no cell on screen.
ImageCell* GridCollectionView::visibleCell(const GridIndexPath& path) const { return m_visibleCells.value(path); }

QList<GridIndexPath> GridCollectionView::visibleIndexPaths() const
{
    QList<GridIndexPath> paths = m_visibleCells.keys();
    std::sort(paths.begin(), paths.end());
    return paths;
}

int GridCollectionView::itemsPerPage() const
{
    const int rowHeight = itemSize().height() + GridFlowLayout::spacing;
    // At least one row per page: a viewport 500 high with rows of 210 gives 2 rows of itemsPerRow
    // items.
    return itemsPerRow() * std::max(1, viewport()->height() / std::max(1, rowHeight));
}

void GridCollectionView::keyPressEvent(QKeyEvent* event)
{
    const KeyMap::Action action = KeyMap::action(*event);
    const auto arrow = [this, &action](int step) {
        if (onArrowMoved)
            onArrowMoved(step, action.extending);
    };
    switch (action.command) {
    // These commands go to the base class, which decides whether the event is accepted.
    case KeyMap::Command::none:
    case KeyMap::Command::toggleFullScreen:
    case KeyMap::Command::toggleZoom:
    case KeyMap::Command::close:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    case KeyMap::Command::rate:
    case KeyMap::Command::reject:
    case KeyMap::Command::label:
        if (onMarkKey)
            onMarkKey(action);
        break;
    case KeyMap::Command::togglePreview:
        if (onSpacePressed)
            onSpacePressed();
        break;
    case KeyMap::Command::toggleStack:
        if (onStackKeyPressed)
            onStackKeyPressed();
        break;
    case KeyMap::Command::remove:
        if (onDeletePressed)
            onDeletePressed();
        break;
    case KeyMap::Command::left: arrow(-1); break;
    case KeyMap::Command::right: arrow(1); break;
    // Up and down move by one row's worth of items; page keys move by a page's worth.
    case KeyMap::Command::up: arrow(-itemsPerRow()); break;
    case KeyMap::Command::down: arrow(itemsPerRow()); break;
    case KeyMap::Command::pageUp: arrow(-itemsPerPage()); break;
    case KeyMap::Command::pageDown: arrow(itemsPerPage()); break;
    case KeyMap::Command::home:
    case KeyMap::Command::end:
        if (onMovedToEnd)
            onMovedToEnd(action.command == KeyMap::Command::end, action.extending);
        break;
    }
    // Every handled command is accepted, even when no callback is set.
    event->accept();
}

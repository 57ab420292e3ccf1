/*
 * Gives GridCollectionView an accessibility tree. A factory, installed once, answers every grid
 * widget with a GridAccessible, which lists the grid's visible cells as its children in sorted
 * index-path order. Each child is a CellAccessible that holds a guarded grid pointer and an index
 * path, is registered with QAccessible, and is cached by path in m_cells. A cell reads its text
 * and state from whatever ImageCell is visible at that path when asked, so a path scrolled off
 * screen reports invisible and empty. Registered cell interfaces are freed either by the
 * destructor or by pruning in cellInterface.
 */
#include "GridAccessible.h"

#include "GridCollectionView.h"
#include "ImageCell.h"
#include "Strings.h"

#include <QPointer>

namespace {

// One cell on screen, known by its position in the grid.
class CellAccessible : public QAccessibleInterface {
public:
    CellAccessible(GridCollectionView* grid, GridIndexPath path)
        : m_grid(grid)
        , m_path(path)
    {
    }

    GridIndexPath path() const { return m_path; }

    // Valid while the grid lives and the path still exists in the layout, even when it is off
    // screen.
    bool isValid() const override { return m_grid && m_grid->flowLayout().isValid(m_path); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }

    QString text(QAccessible::Text kind) const override
    {
        // Text comes only from a cell now on screen, so an off-screen path has no name.
        const ImageCell* cell = m_grid ? m_grid->visibleCell(m_path) : nullptr;
        if (!cell)
            return {};
        switch (kind) {
        case QAccessible::Name: return cell->view().name();
        case QAccessible::Description:
        case QAccessible::Value:
            // Description and value share one string: the marks text followed by the culling text.
            return Strings::Marks::description(cell->view().rating(), cell->view().label())
                + Strings::Culling::description(cell->view().cullingMarks(), cell->view().showsCullingMarks());
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!m_grid)
            return {};
        const QRect local = m_grid->visualRect(m_path);
        // visualRect is in viewport coordinates, so it is mapped through the viewport to screen
        // coordinates.
        return QRect(m_grid->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_grid || !m_grid->visibleCell(m_path)) {
            state.invisible = true;
            return state;
        }
        state.selectable = true;
        state.multiSelectable = true;
        state.focusable = true;
        state.selected = m_grid->isSelected(m_path);
        // The keyboard's place is the selected item when there is just one.
        state.focused = state.selected && m_grid->hasFocus() && m_grid->selectedCount() == 1;
        return state;
    }

private:
    QPointer<GridCollectionView> m_grid;
    GridIndexPath m_path;
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    // The static_cast rests on the class-name match.
    if (className == QLatin1String("GridCollectionView") && object && object->isWidgetType())
        return new GridAccessible(static_cast<GridCollectionView*>(object));
    return nullptr;
}

} // namespace

GridAccessible::GridAccessible(GridCollectionView* grid)
    : QAccessibleWidget(grid, QAccessible::List)
{
}

GridAccessible::~GridAccessible()
{
    // Each registered cell interface is deleted with the grid's interface.
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

void GridAccessible::install()
{
    // A function-local static runs its initialiser once, so the factory is installed only on the
    // first call.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

GridCollectionView* GridAccessible::grid() const { return static_cast<GridCollectionView*>(widget()); }

int GridAccessible::childCount() const { return int(grid()->visibleIndexPaths().size()); }

QAccessibleInterface* GridAccessible::child(int index) const
{
    const QList<GridIndexPath> visible = grid()->visibleIndexPaths();
    if (index < 0 || index >= visible.size())
        return nullptr;
    return cellInterface(visible[index]);
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only a list item whose parent is this interface is taken as a CellAccessible, which the cast
    // below relies on.
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    // Gives -1 once the cell's path is no longer visible.
    return int(grid()->visibleIndexPaths().indexOf(static_cast<const CellAccessible*>(child)->path()));
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    // x and y are screen coordinates, mapped into the viewport for the layout's hit test.
    const std::optional<GridIndexPath> path = grid()->indexPathAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
    return path && grid()->visibleCell(*path) ? cellInterface(*path) : nullptr;
}

QAccessibleInterface* GridAccessible::cellInterface(const GridIndexPath& path) const
{
    if (const auto found = m_cells.constFind(path); found != m_cells.cend()) {
        // An id whose interface can no longer be found falls through and gets a new interface.
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(*found))
            return known;
    }
    // Scrolling a long folder must not gather an interface for every item ever shown.
    const qsizetype keep = 4 * grid()->visibleIndexPaths().size() + 64;
    if (m_cells.size() > keep) {
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if (grid()->visibleCell(it.key())) {
                ++it;
            } else {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_cells.erase(it);
            }
        }
    }
    auto* cell = new CellAccessible(grid(), path);
    // Registration hands the interface to QAccessible, and the id kept here is what
    // deleteAccessibleInterface later frees.
    m_cells.insert(path, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

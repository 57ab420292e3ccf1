#pragma once

#include "GridIndexPathHash.h"

#include <QAccessibleWidget>
#include <QHash>

class GridCollectionView;

// What screen readers see of the grid: a list whose items are the cells on
// screen, each named after its file, with its rating as value and
// description ("3 星", "未评分") and its selected state. The grid draws its
// cells itself, so they have no widgets of their own to describe them.
class GridAccessible : public QAccessibleWidget {
public:
    explicit GridAccessible(GridCollectionView* grid);
    ~GridAccessible() override;

    // Makes every grid answer with this interface; safe to call more than once.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    GridCollectionView* grid() const;
    QAccessibleInterface* cellInterface(const GridIndexPath& path) const;

    // One interface per item position, made when first asked for; those of
    // positions long off screen are let go.
    mutable QHash<GridIndexPath, QAccessible::Id> m_cells;
};

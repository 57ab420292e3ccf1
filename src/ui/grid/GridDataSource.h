#pragma once

#include "library/GridIndexMap.h"

#include <QList>
#include <QString>

class ImageCell;
class QMimeData;

// What the grid asks of its owner. Index paths handed in may lie outside the
// owner's data (after a change it has not reloaded yet); answers must cope.
class GridDataSource {
public:
    virtual ~GridDataSource() = default;

    virtual qsizetype numberOfSections() const = 0;
    virtual qsizetype numberOfItems(qsizetype section) const = 0;
    virtual QString headerTitle(qsizetype section) const = 0;
    // 0 hides the header of that section.
    virtual int headerHeight(qsizetype section) const = 0;

    // Fills a freshly dequeued cell; its selected state is already set.
    virtual void configureCell(ImageCell& cell, const GridIndexPath& path) = 0;

    // Items about to scroll into view, nearest first; answers only warm caches.
    virtual void prefetch(const QList<GridIndexPath>& paths) = 0;

    // The payload of a drag of these items; nullptr refuses the drag.
    virtual QMimeData* dragData(const QList<GridIndexPath>& paths) = 0;
};

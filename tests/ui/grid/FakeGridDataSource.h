/*
 * A GridDataSource for grid tests that builds sections from a list of item counts and gives every
 * section the same header height. It fills cells with plain images and any culling marks the test
 * has set, and it counts configureCell calls and logs prefetch paths so a test can check what the
 * grid asked for.
 */
#pragma once

#include "grid/GridDataSource.h"
#include "grid/GridIndexPathHash.h"
#include "grid/ImageCell.h"

#include "library/ImageItem.h"

#include <QList>

// Sections of plain items named "img<flat>.jpg"; records what the grid asks.
class FakeGridDataSource : public GridDataSource {
public:
    explicit FakeGridDataSource(QList<qsizetype> counts, int headerHeight = 30)
        : counts(std::move(counts))
        , header(headerHeight)
    {
    }

    QList<qsizetype> counts;
    int header;
    // Counts every configureCell call, so a test can see how many cells the grid filled.
    int configured = 0;
    // Collects prefetch requests in order, keeping duplicates.
    QList<GridIndexPath> prefetched;
    // A path with no entry gets default-constructed marks.
    QHash<GridIndexPath, CullingMarks> cullingMarks;

    qsizetype numberOfSections() const override { return counts.size(); }
    // value() returns 0 for a section out of range, so such a section reads as empty.
    qsizetype numberOfItems(qsizetype section) const override { return counts.value(section); }
    QString headerTitle(qsizetype section) const override { return QStringLiteral("day %1").arg(section); }
    int headerHeight(qsizetype) const override { return header; }
    void configureCell(ImageCell& cell, const GridIndexPath& path) override
    {
        ++configured;
        // Paths become "/p/img<section>-<item>.jpg", so item 2 of section 1 is img1-2.jpg.
        cell.configure(ImageItem::fromFile(QStringLiteral("/p/img%1-%2.jpg").arg(path.section).arg(path.item), {}), 96, 0, ColourLabel::none);
        cell.view().setCullingMarks(cullingMarks.value(path));
    }
    void prefetch(const QList<GridIndexPath>& paths) override { prefetched += paths; }
    // Returns no drag data for any selection.
    QMimeData* dragData(const QList<GridIndexPath>&) override { return nullptr; }
};

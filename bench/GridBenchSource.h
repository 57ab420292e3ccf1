#pragma once

#include "grid/GridDataSource.h"
#include "grid/ThumbnailSource.h"

#include "library/GridIndexMap.h"
#include "library/ImageItem.h"

#include <QImage>
#include <QList>

// Synthetic items for the grid bench and screenshots: day sections of uneven
// sizes, a sprinkling of ratings, and thumbnails that are already in memory.
class GridBenchSource : public GridDataSource {
public:
    struct Options {
        qsizetype items = 100000;
        bool dated = true;
        int bucket = 96;
        QList<QImage> thumbnails; // cycled over the items
        QStringList names;        // cycled over the items; synthetic names when empty
        int missingEvery = 0;     // every n-th item has no thumbnail yet (0: none)
    };

    explicit GridBenchSource(Options options);

    ThumbnailSource thumbnailSource() const;
    qsizetype prefetched() const { return m_prefetched; }
    const GridIndexMap& indexMap() const { return m_map; }

    qsizetype numberOfSections() const override { return m_map.groups.size(); }
    qsizetype numberOfItems(qsizetype section) const override;
    QString headerTitle(qsizetype section) const override;
    int headerHeight(qsizetype section) const override;
    void configureCell(ImageCell& cell, const GridIndexPath& path) override;
    void prefetch(const QList<GridIndexPath>& paths) override { m_prefetched += paths.size(); }
    QMimeData* dragData(const QList<GridIndexPath>&) override { return nullptr; }

    // A photo-like picture: sky, ground and a sun, tinted per seed; 3:2 with its
    // short side at `shortSide`, the shape the thumbnail provider delivers.
    static QImage syntheticThumbnail(int seed, int shortSide);

private:
    Options m_options;
    QList<ImageItem> m_items;
    GridIndexMap m_map;
    qsizetype m_prefetched = 0;
};

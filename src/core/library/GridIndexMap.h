#pragma once

#include "DateGrouper.h"

#include <QList>

#include <optional>

// A grid position: section and item within it.
struct GridIndexPath {
    qsizetype section = 0;
    qsizetype item = 0;

    friend bool operator==(const GridIndexPath&, const GridIndexPath&) = default;
};

// Flat positions in the visible items <-> (section, item) positions in the grid.
struct GridIndexMap {
    QList<DateGrouper::Group> groups;

    qsizetype flatCount() const { return groups.isEmpty() ? 0 : groups.last().startingIndex + groups.last().count; }

    std::optional<qsizetype> flatIndex(const GridIndexPath& path) const
    {
        if (path.section < 0 || path.section >= groups.size())
            return std::nullopt;
        const DateGrouper::Group& group = groups[path.section];
        if (path.item < 0 || path.item >= group.count)
            return std::nullopt;
        return group.startingIndex + path.item;
    }

    // Linear in the number of sections, which is at most one per day.
    std::optional<GridIndexPath> indexPath(qsizetype flat) const
    {
        if (flat < 0)
            return std::nullopt;
        for (qsizetype section = 0; section < groups.size(); ++section) {
            const DateGrouper::Group& group = groups[section];
            if (flat < group.startingIndex + group.count)
                return GridIndexPath{section, flat - group.startingIndex};
        }
        return std::nullopt;
    }

    // The paths of flat positions `first`…`last` in order, positions outside the
    // map left out; one section search, then a walk.
    QList<GridIndexPath> indexPaths(qsizetype first, qsizetype last) const
    {
        QList<GridIndexPath> paths;
        std::optional<GridIndexPath> path = indexPath(std::max<qsizetype>(first, 0));
        for (qsizetype flat = std::max<qsizetype>(first, 0); path && flat <= last; ++flat) {
            paths.append(*path);
            if (++path->item == groups[path->section].count) {
                path->item = 0;
                if (++path->section == groups.size())
                    path.reset();
            }
        }
        return paths;
    }
};

// The two ends of a keyboard-extended selection, as flat positions. A fresh
// value is the reset.
struct SelectionNavigator {
    std::optional<qsizetype> anchor;
    std::optional<qsizetype> focus;
};

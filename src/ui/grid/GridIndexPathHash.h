#pragma once

#include "library/GridIndexMap.h"

#include <QHashFunctions>

// Lets index paths key the grid's selection set and its visible-cell table.
inline size_t qHash(const GridIndexPath& path, size_t seed = 0) noexcept
{
    return qHashMulti(seed, path.section, path.item);
}

inline bool operator<(const GridIndexPath& a, const GridIndexPath& b)
{
    return a.section != b.section ? a.section < b.section : a.item < b.item;
}

#pragma once

#include "ImageItem.h"
#include "SortKey.h"

#include <QList>
#include <QString>

#include <optional>

namespace ItemSorter {

// Stable sort. Ties on the date fall back to the file-name order; a descending
// sort reverses that tie-break too; equal names keep their previous order.
void sort(QList<ImageItem>& items, SortKey key, bool ascending);

// The items one of whose files has the lower-cased extension `filter`; all of them when absent.
QList<ImageItem> filtered(const QList<ImageItem>& items, const std::optional<QString>& filter);

} // namespace ItemSorter

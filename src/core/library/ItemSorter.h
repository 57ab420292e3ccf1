#pragma once

#include "ImageItem.h"
#include "SortKey.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace ItemSorter {

// An item's focus score, higher for sharper; absent when it was not measured.
using FocusLookup = std::function<std::optional<float>(const QString& url)>;

// Stable sort. Ties on the date or focus score fall back to the file-name
// order; a descending sort reverses that tie-break too; equal names keep their
// previous order. A focus sort asks `focus` once per item (on the calling
// thread) and runs from the softest up when ascending, from the sharpest down
// when not; items without a score come last either way. Without a lookup no
// item has a score.
void sort(QList<ImageItem>& items, SortKey key, bool ascending, const FocusLookup& focus = {});

// The items one of whose files has the lower-cased extension `filter`; all of them when absent.
QList<ImageItem> filtered(const QList<ImageItem>& items, const std::optional<QString>& filter);

} // namespace ItemSorter

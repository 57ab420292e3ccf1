#include "ItemSorter.h"

#include "FileNameCollation.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace ItemSorter {

void sort(QList<ImageItem>& items, SortKey key, bool ascending)
{
    const qsizetype count = items.size();
    if (count < 2)
        return;

    // Collate each name once; the comparisons then only compare keys.
    std::vector<QCollatorSortKey> names;
    names.reserve(count);
    std::vector<Timestamp> dates;
    if (key != SortKey::name)
        dates.reserve(count);
    for (const ImageItem& item : items) {
        names.push_back(FileNameCollation::sortKey(item.name));
        if (key == SortKey::date)
            dates.push_back(item.modificationDate);
        else if (key == SortKey::captureDate)
            dates.push_back(item.effectiveDate());
    }

    auto threeWay = [&](qsizetype a, qsizetype b) {
        if (!dates.empty() && dates[a] != dates[b])
            return dates[a] < dates[b] ? -1 : 1;
        return names[a].compare(names[b]);
    };

    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    if (ascending)
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return threeWay(a, b) < 0; });
    else
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return threeWay(a, b) > 0; });

    QList<ImageItem> sorted;
    sorted.reserve(count);
    for (qsizetype index : order)
        sorted.append(std::move(items[index]));
    items = std::move(sorted);
}

QList<ImageItem> filtered(const QList<ImageItem>& items, const std::optional<QString>& filter)
{
    if (!filter)
        return items;
    QList<ImageItem> result;
    for (const ImageItem& item : items) {
        if (ImageItem::lowerCasedExtension(item.url) == *filter)
            result.append(item);
    }
    return result;
}

} // namespace ItemSorter

/*
 * Sorts items by name, modification date, effective date or focus score by stable-sorting a list
 * of original indices and then moving each item into its new place. Keys are extracted up front
 * into vectors indexed by original position, so the comparator never reads the items themselves.
 * Collated names are made lazily through NameKeys, except in a name sort, which builds every key
 * in parallel first. filtered keeps the items any of whose files has a given extension.
 */
#include "ItemSorter.h"

#include "FileNameCollation.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace ItemSorter {

namespace {

// Collated names, made once per item. A name sort needs every one and makes
// them on all cores; a date sort needs them only for equal dates.
class NameKeys {
public:
    // Holds a reference to the items, which must outlive it; every key starts empty.
    explicit NameKeys(const QList<ImageItem>& items) : m_items(items), m_keys(items.size()) {}

    void makeAll()
    {
        // 5000 items give runs starting at 0, 2048 and 4096, the last holding 904 items. The key
        // vector is sized in the constructor, and each run writes only its own slots.
        constexpr qsizetype chunk = 2048;
        QList<qsizetype> starts;
        for (qsizetype start = 0; start < m_items.size(); start += chunk)
            starts.append(start);
        QtConcurrent::blockingMap(starts, [this](qsizetype start) {
            const qsizetype end = std::min(start + chunk, m_items.size());
            for (qsizetype i = start; i < end; ++i)
                m_keys[i] = FileNameCollation::sortKey(m_items[i].name);
        });
    }

    // Fills a missing key on first use; used by the comparator on the calling thread.
    const QCollatorSortKey& operator[](qsizetype i)
    {
        if (!m_keys[i])
            m_keys[i] = FileNameCollation::sortKey(m_items[i].name);
        return *m_keys[i];
    }

private:
    const QList<ImageItem>& m_items;
    std::vector<std::optional<QCollatorSortKey>> m_keys;
};

} // namespace

void sort(QList<ImageItem>& items, SortKey key, bool ascending, const FocusLookup& focus)
{
    const qsizetype count = items.size();
    // Zero or one item is already in order.
    if (count < 2)
        return;

    NameKeys names(items);
    std::vector<Timestamp> dates;
    std::vector<std::optional<float>> scores;
    switch (key) {
    case SortKey::name:
        names.makeAll();
        break;
    case SortKey::date:
    case SortKey::captureDate:
        dates.reserve(count);
        for (const ImageItem& item : items)
            dates.push_back(key == SortKey::date ? item.modificationDate : item.effectiveDate());
        break;
    case SortKey::focus:
        scores.reserve(count);
        for (const ImageItem& item : items) {
            std::optional<float> score = focus ? focus(item.url) : std::nullopt;
            // NaN compares false with every value and would break the strict ordering stable_sort
            // needs.
            if (score && std::isnan(*score)) // no order holds for it
                score.reset();
            scores.push_back(score);
        }
        break;
    }

    auto threeWay = [&](qsizetype a, qsizetype b) {
        if (!dates.empty() && dates[a] != dates[b])
            return dates[a] < dates[b] ? -1 : 1;
        // Equal scores, or a missing one, fall through to the names.
        if (!scores.empty() && scores[a] && scores[b] && *scores[a] != *scores[b])
            return *scores[a] < *scores[b] ? -1 : 1;
        // Equal names give 0, which is never "less" either way, so stable_sort keeps their input
        // order.
        return names[a].compare(names[b]);
    };
    // Unmeasured items trail in both directions: −1 when only a has a score, 1 when only b has.
    auto scoredFirst = [&](qsizetype a, qsizetype b) {
        // Only a scored: 0 - 1 = -1, a first; only b scored: 1 - 0 = 1; both or neither: 0,
        // decided by threeWay.
        return scores.empty() ? 0 : int(scores[b].has_value()) - int(scores[a].has_value());
    };

    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (const int placement = scoredFirst(a, b))
            return placement < 0;
        const int c = threeWay(a, b);
        return ascending ? c < 0 : c > 0;
    });

    QList<ImageItem> sorted;
    sorted.reserve(count);
    // Each index occurs once, so every item is moved exactly once.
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
        const QList<QString> files = item.files();
        // Compared with the filter as given, so a filter that is not lower-case matches nothing;
        // "a.jpg" with companion "a.NEF" passes the filter "nef".
        if (std::any_of(files.begin(), files.end(),
                        [&filter](const QString& file) { return ImageItem::lowerCasedExtension(file) == *filter; }))
            result.append(item);
    }
    return result;
}

} // namespace ItemSorter

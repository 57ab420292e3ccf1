// From the folder's items to what the grid shows: format filter, only-rated,
// search, sort, day sections.
#include "AppDelegate.h"

#include "CaptureDates.h"
#include "CommandActions.h"
#include "SegmentedControl.h"
#include "grid/GridCollectionView.h"

#include "library/ItemSorter.h"
#include "library/LibrarySearch.h"
#include "platform/MainThread.h"
#include "ratings/RatingStore.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <set>

// The steps run in a fixed order: drop a stale filter, filter by extension, apply only-rated,
// apply the search, then group. Grouping is by day only for the two date sort keys. The selection
// navigator is reset because flat indexes change.
void AppDelegate::rebuildVisibleItems()
{
    // This must run before filtering. Otherwise a remembered filter that matches nothing in this
    // folder would leave the grid empty.
    resolveActiveFilter();
    QList<ImageItem> visible = ItemSorter::filtered(m_items, m_activeFilter);
    const auto rating = [this](const QString& url) { return ratingStore().rating(url); };
    if (m_onlyRated)
        visible.removeIf([&](const ImageItem& item) { return rating(item.url) < 1; });
    if (!m_searchQuery.isEmpty()) {
        const LibrarySearch search(m_searchQuery);
        visible.removeIf([&](const ImageItem& item) { return !search.matches(item, rating); });
    }
    const bool byDay = m_sortKey == SortKey::date || m_sortKey == SortKey::captureDate;
    // The clock is read once, so the grouping and the recorded day below agree.
    const QDateTime now = clock();
    m_groups = DateGrouper::group(visible, byDay, QTimeZone::systemTimeZone(), now);
    m_indexMap = GridIndexMap{m_groups};
    m_groupsComputedDay = now.date();
    selectionNavigator = SelectionNavigator();
    m_context.setVisibleItems(std::move(visible));
}

// A remembered extension that no item in the folder has is cleared both in memory and in settings.
// For example, a "cr2" filter carried into a folder of only JPEGs.
void AppDelegate::resolveActiveFilter()
{
    if (!m_activeFilter)
        return;
    const bool matchesSome = std::any_of(m_items.begin(), m_items.end(), [this](const ImageItem& item) {
        return ImageItem::lowerCasedExtension(item.url) == *m_activeFilter;
    });
    if (!matchesSome) {
        m_activeFilter.reset();
        m_settings.setActiveFilter(std::nullopt);
    }
}

void AppDelegate::reloadFilterPopup()
{
    if (!m_filterPopup)
        return;
    std::set<QString> extensions; // plain code-point order: "3fr" before "arw"
    for (const ImageItem& item : m_items)
        extensions.insert(ImageItem::lowerCasedExtension(item.url));
    // Rebuilding the list with signals blocked emits no change signals for the intermediate
    // states.
    const QSignalBlocker blocker(m_filterPopup);
    m_filterPopup->clear();
    m_filterPopup->addItem(QStringLiteral("全部格式"));
    for (const QString& extension : extensions)
        m_filterPopup->addItem(QLatin1Char('.') + extension, extension);
    const int active = m_activeFilter ? m_filterPopup->findData(*m_activeFilter) : -1;
    // findData returns -1 when the filter is not listed; clamping to 0 falls back to "all
    // formats".
    m_filterPopup->setCurrentIndex(std::max(active, 0));
}

// Callers capture the selection by URL before anything changes. It is reapplied after the grid
// reloads, because the flat indexes of the same items may have moved.
void AppDelegate::refreshAfterChange(const QSet<QString>& selection, bool revealSelection)
{
    rebuildVisibleItems();
    reloadGrid();
    reapplySelection(selection);
    if (revealSelection && m_collectionView) {
        if (const std::optional<qsizetype> current = currentFlatSelection())
            m_collectionView->scrollToItem(*m_indexMap.indexPath(*current));
    }
    updateFooter();
}

void AppDelegate::filterChanged(int index)
{
    const QSet<QString> selection = selectedURLs();
    const QVariant value = m_filterPopup ? m_filterPopup->itemData(index) : QVariant();
    m_activeFilter = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    m_settings.setActiveFilter(m_activeFilter);
    refreshAfterChange(selection);
}

void AppDelegate::toggleOnlyRated()
{
    m_onlyRated = !m_onlyRated;
    m_settings.setOnlyRated(m_onlyRated);
    refreshAfterChange(selectedURLs());
}

void AppDelegate::searchTextChanged(const QString& text)
{
    // Each keystroke restarts the pause; clearing the field applies at once.
    m_searchDebounce.stop();
    if (text.isEmpty()) {
        applySearch(text);
        return;
    }
    m_pendingSearch = text;
    m_searchDebounce.start();
}

void AppDelegate::applySearch(const QString& text)
{
    // Trimmed, so "  cat " and "cat" are the same query. An unchanged query skips the whole
    // rebuild.
    const QString query = text.trimmed();
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    refreshAfterChange(selectedURLs());
}

void AppDelegate::searchFieldDone()
{
    // Finishing the field while a pause is still pending applies the typed text at once instead of
    // waiting for the timer.
    if (m_searchDebounce.isActive()) {
        m_searchDebounce.stop();
        applySearch(m_pendingSearch);
    }
    if (m_collectionView)
        m_collectionView->setFocus(Qt::ShortcutFocusReason);
}

void AppDelegate::pickSortKey(SortKey key)
{
    // The same key again flips the direction; a new key starts ascending. For example: name ▲,
    // name again gives name ▼, then date gives date ▲.
    if (key == m_sortKey) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortKey = key;
        m_sortAscending = true;
    }
    resort();
}

// The segments are the sort commands' buttons.
void AppDelegate::sortSegmentChanged(int segment)
{
    // Triggering the commands sends a segment click down the same path as the menu items.
    switch (SortKeys::fromStoredValue(segment)) {
    case SortKey::name: m_actions->sortByName->trigger(); break;
    case SortKey::date: m_actions->sortByDate->trigger(); break;
    case SortKey::captureDate: m_actions->sortByCaptureDate->trigger(); break;
    }
}
void AppDelegate::sortByName() { pickSortKey(SortKey::name); }
void AppDelegate::sortByDate() { pickSortKey(SortKey::date); }
void AppDelegate::sortByCaptureDate() { pickSortKey(SortKey::captureDate); }

void AppDelegate::setSortSegment()
{
    if (m_sortSegment)
        m_sortSegment->setSelectedSegment(SortKeys::rawValue(m_sortKey),
                                          m_sortAscending ? QStringLiteral("▲") : QStringLiteral("▼"));
}

void AppDelegate::resort()
{
    setSortSegment();
    m_settings.setSortKey(m_sortKey);
    m_settings.setSortAscending(m_sortAscending);
    // Sorting by capture date needs every item's date resolved. If any is missing, enrichment
    // starts and this returns, leaving the current order in place.
    const bool needsDates = m_sortKey == SortKey::captureDate
        && std::any_of(m_items.begin(), m_items.end(), [](const ImageItem& item) { return !item.captureDateResolved; });
    if (needsDates) {
        enrichCaptureDates(); // the grid keeps its order until the dates are in
        return;
    }
    applySort();
}

void AppDelegate::applySort(const std::optional<QSet<QString>>& selectedURLs)
{
    // enrichCaptureDates passes the selection it captured when it started. Otherwise the live
    // selection is used.
    const QSet<QString> selection = selectedURLs ? *selectedURLs : this->selectedURLs();
    ItemSorter::sort(m_items, m_sortKey, m_sortAscending);
    refreshAfterChange(selection);
}

void AppDelegate::enrichCaptureDates()
{
    // Bumping the generation makes any enrichment still running discard its result.
    const quint64 generation = ++m_sortGeneration;
    const QList<ImageItem> snapshot = m_items;
    // The URL order is recorded, so the result can be applied only to the very same list.
    QList<QString> order;
    order.reserve(snapshot.size());
    for (const ImageItem& item : snapshot)
        order.append(item.url);
    const QSet<QString> selection = selectedURLs();
    QPointer<AppDelegate> self(this);
    m_workQueue.async([=] {
        QList<ImageItem> resolved = resolveCaptureDates(snapshot);
        MainThread::post([=]() mutable {
            if (!self || generation != self->m_sortGeneration)
                return;
            // A re-sort, a new load or a move to the Trash since: drop the dates.
            const QList<ImageItem>& current = self->m_items;
            // The result is dropped unless the items are the same URLs in the same order. A
            // different count or any changed position means the list was replaced or reordered
            // meanwhile.
            if (current.size() != order.size())
                return;
            for (qsizetype i = 0; i < order.size(); ++i) {
                if (current[i].url != order[i])
                    return;
            }
            // The resolved copy replaces the items wholesale, then sorts them with the selection
            // captured at the start.
            self->m_items = std::move(resolved);
            self->applySort(selection);
        });
    });
}

// Commands on the grid's selection: keyboard moves, select all, reveal, copy, rating.
#include "AppDelegate.h"

#include "grid/GridCollectionView.h"

#include "platform/FileManager.h"
#include "platform/Pasteboard.h"
#include "ratings/RatingStore.h"

#include <algorithm>

QList<qsizetype> AppDelegate::selectedFlatIndexes() const
{
    QList<qsizetype> flats;
    if (!m_collectionView)
        return flats;
    for (const GridIndexPath& path : m_collectionView->selectedIndexPaths()) {
        if (const std::optional<qsizetype> flat = m_indexMap.flatIndex(path))
            flats.append(*flat);
    }
    std::sort(flats.begin(), flats.end());
    return flats;
}

void AppDelegate::selectionDidChangeExternally()
{
    selectionNavigator = SelectionNavigator();
    updateFooter();
}

QList<ImageItem> AppDelegate::selectedItems() const
{
    QList<ImageItem> items;
    for (const qsizetype flat : selectedFlatIndexes())
        items.append(m_visibleItems[flat]);
    return items;
}

std::optional<qsizetype> AppDelegate::currentFlatSelection() const
{
    const QList<qsizetype> flats = selectedFlatIndexes();
    return flats.isEmpty() ? std::nullopt : std::optional(flats.last());
}

void AppDelegate::moveSelection(int delta, bool extending)
{
    const qsizetype count = m_indexMap.flatCount();
    if (count == 0 || delta == 0 || !m_collectionView)
        return;
    const auto clamp = [count](qsizetype x) { return x <= 0 ? 0 : std::min(x, count - 1); };
    const std::optional<qsizetype> current = currentFlatSelection();
    qsizetype focus = 0;
    if (!extending) {
        focus = current ? clamp(*current + delta) : 0;
        selectionNavigator.anchor = focus;
    } else {
        const std::optional<qsizetype> base = selectionNavigator.focus ? selectionNavigator.focus : current;
        focus = base ? clamp(*base + delta) : 0;
        if (!selectionNavigator.anchor)
            selectionNavigator.anchor = base.value_or(0);
    }
    selectionNavigator.focus = focus;

    const std::optional<GridIndexPath> target = m_indexMap.indexPath(focus);
    if (!target)
        return;
    if (!extending) {
        m_collectionView->setSelectedIndexPaths({*target});
    } else {
        const auto [low, high] = std::minmax(*selectionNavigator.anchor, focus);
        m_collectionView->setSelectedIndexPaths(m_indexMap.indexPaths(low, high));
    }
    m_collectionView->scrollToItem(*target);
    updateFooter();
}

void AppDelegate::selectAll()
{
    if (!m_collectionView)
        return;
    m_collectionView->selectAll();
    selectionDidChangeExternally();
}

void AppDelegate::revealInFinder()
{
    QList<QString> files;
    for (const ImageItem& item : selectedItems())
        files.append(item.url);
    if (files.isEmpty() && m_currentDirectory)
        files.append(*m_currentDirectory);
    FileManager::revealFiles(files);
}

void AppDelegate::copySelectedFiles()
{
    QList<QString> files;
    for (const ImageItem& item : selectedItems())
        files.append(item.url);
    if (!files.isEmpty())
        Pasteboard::writeFileURLs(files);
}

void AppDelegate::applyRating(int rating)
{
    QList<QString> urls;
    for (const ImageItem& item : selectedItems())
        urls.append(item.url);
    applyRating(rating, urls);
}

void AppDelegate::applyRating(int rating, const QList<QString>& urls)
{
    if (urls.isEmpty())
        return;
    ratingStore().setRating(rating, urls);
    // Items may join or leave the grid (only-rated, rating searches); the
    // selection follows its files, never the positions they used to have.
    const QSet<QString> selection = selectedURLs();
    rebuildVisibleItems();
    reloadGrid();
    selectIndexPaths({});
    reapplySelection(selection);
    updateFooter();
}

// Commands on the grid's selection: keyboard moves, select all, reveal, copy,
// rating.
#include "AppDelegate.h"

#include "Alert.h"
#include "MainWindow.h"
#include "Strings.h"
#include "compare/CompareController.h"
#include "grid/GridCollectionView.h"

#include "platform/FileManager.h"
#include "platform/Pasteboard.h"

#include <algorithm>

// Index paths that map to no flat position are dropped.
QList<qsizetype> AppDelegate::selectedFlatIndexes() const
{
    QList<qsizetype> flats;
    if (!m_collectionView)
        return flats;
    for (const GridIndexPath& path : m_collectionView->selectedIndexPaths()) {
        if (const std::optional<qsizetype> flat = m_indexMap.flatIndex(path))
            flats.append(*flat);
    }
    // Sorting makes the last entry the highest selected position, which currentFlatSelection
    // relies on.
    std::sort(flats.begin(), flats.end());
    return flats;
}

void AppDelegate::selectionDidChangeExternally()
{
    // Clearing the anchor and focus means the next extending move anchors at the current selection
    // instead of an old keyboard position.
    selectionNavigator = SelectionNavigator();
    noteSelection();
}

void AppDelegate::noteSelection()
{
    // The keyboard focus takes precedence over the highest selected index. The range check skips
    // an index that lies beyond the visible items.
    const std::optional<qsizetype> current = selectionNavigator.focus ? selectionNavigator.focus : currentFlatSelection();
    m_context.setSelection(selectedURLs(), current && *current < visibleItems().size()
                                               ? std::optional(visibleItems()[*current].url)
                                               : std::nullopt);
}

void AppDelegate::showSelection()
{
    updateFooter();
    // The information panel follows the keys as it follows the mouse.
    const QList<ImageItem> selected = selectedItems();
    updateInspector(selected.isEmpty() ? std::nullopt : std::optional(selected.first().url));
}

QList<ImageItem> AppDelegate::selectedItems() const
{
    QList<ImageItem> items;
    for (const qsizetype flat : selectedFlatIndexes())
        items.append(m_context.visibleItems()[flat]);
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
    // For example, with count 10, a base of 8 and a delta of +5 gives 13, which is clamped to 9. A
    // base of 2 and a delta of -5 gives -3, which is clamped to 0.
    const auto clamp = [count](qsizetype x) { return x <= 0 ? 0 : std::min(x, count - 1); };
    const std::optional<qsizetype> base =
        extending && selectionNavigator.focus ? selectionNavigator.focus : currentFlatSelection();
    // With no selection at all, the move lands on the first item.
    moveSelectionFocus(base ? clamp(*base + delta) : 0, extending);
}

void AppDelegate::moveSelectionToEnd(bool toLast, bool extending)
{
    const qsizetype count = m_indexMap.flatCount();
    if (count == 0 || !m_collectionView)
        return;
    moveSelectionFocus(toLast ? count - 1 : 0, extending);
}

void AppDelegate::moveSelectionFocus(qsizetype focus, bool extending)
{
    // A plain move re-anchors at the new focus. The first extending move anchors at the previous
    // focus, or else at the highest selected item, or else at 0.
    if (!extending) {
        selectionNavigator.anchor = focus;
    } else if (!selectionNavigator.anchor) {
        const std::optional<qsizetype> base = selectionNavigator.focus ? selectionNavigator.focus : currentFlatSelection();
        selectionNavigator.anchor = base.value_or(0);
    }
    selectionNavigator.focus = focus;

    const std::optional<GridIndexPath> target = m_indexMap.indexPath(focus);
    // If the position has no index path, the navigator state is still updated but the grid is left
    // untouched.
    if (!target)
        return;
    if (!extending) {
        m_collectionView->setSelectedIndexPaths({*target});
    } else {
        // For example, an anchor of 5 and a focus of 2 selects positions 2 through 5, whichever
        // way the keys moved.
        const auto [low, high] = std::minmax(*selectionNavigator.anchor, focus);
        m_collectionView->setSelectedIndexPaths(m_indexMap.indexPaths(low, high));
    }
    m_collectionView->scrollToItem(*target);
    noteSelection();
}

void AppDelegate::selectAll()
{
    if (!m_collectionView)
        return;
    m_collectionView->selectAll();
    // Select-all goes through the external path, so no anchor survives it.
    selectionDidChangeExternally();
}

void AppDelegate::revealInFinder()
{
    QList<QString> files;
    for (const ImageItem& item : selectedItems())
        files.append(item.url);
    // With nothing selected, the open folder itself is revealed.
    if (files.isEmpty() && m_currentDirectory)
        files.append(*m_currentDirectory);
    if (files.isEmpty())
        return;
    QPointer<AppDelegate> self(this);
    // Only the first path is captured, for the failure message.
    FileManager::revealFiles(files, [self, first = files.first()] {
        if (self && self->m_window)
            Alert::show(self->m_window, QMessageBox::Warning, Strings::Reveal::failedTitle(), Strings::Reveal::failedInfo(first));
    });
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
    // Every selected item gets the same rating in a single apply call.
    m_ratings.apply(rating, urls);
}

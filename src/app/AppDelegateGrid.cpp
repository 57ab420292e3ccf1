// How the controller reaches the grid's selection and contents.
#include "AppDelegate.h"

#include "grid/GridCollectionView.h"

QSet<QString> AppDelegate::selectedURLs() const
{
    QSet<QString> urls;
    // Flat indexes point into the visible items, and the set collapses any duplicate URLs.
    for (const qsizetype flat : selectedFlatIndexes())
        urls.insert(m_context.visibleItems()[flat].url);
    return urls;
}

// Before the grid exists, the count is 0.
qsizetype AppDelegate::selectedCount() const { return m_collectionView ? m_collectionView->selectedCount() : 0; }

void AppDelegate::selectIndexPaths(const QList<GridIndexPath>& paths)
{
    if (m_collectionView)
        m_collectionView->setSelectedIndexPaths(paths);
    // This is recorded in the context even when there is no grid yet.
    noteSelection();
}

void AppDelegate::reloadGrid()
{
    if (m_collectionView)
        m_collectionView->reloadData();
}

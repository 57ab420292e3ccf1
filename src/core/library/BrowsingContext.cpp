#include "BrowsingContext.h"

void BrowsingContext::setFolder(const std::optional<QString>& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    emit folderChanged();
}

void BrowsingContext::setVisibleItems(QList<ImageItem> items)
{
    m_visibleItems = std::move(items);
    emit visibleItemsChanged();
}

void BrowsingContext::setSelection(QSet<QString> urls, std::optional<QString> current)
{
    if (urls == m_selection && current == m_currentItem)
        return;
    m_selection = std::move(urls);
    m_currentItem = std::move(current);
    emit selectionChanged();
}

void BrowsingContext::noteRatingsChanged(const QList<QString>& urls)
{
    if (!urls.isEmpty())
        emit ratingsChanged(urls);
}

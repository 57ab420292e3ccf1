/*
 * Holds the browsing state and emits one signal for each kind of change, with setters skipping the
 * signal when nothing differs. A URL-to-position hash over the visible items is built lazily and
 * cleared whenever the items are replaced; the selection queries all go through it to put selected
 * URLs into grid order.
 */
#include "BrowsingContext.h"

#include <algorithm>

void BrowsingContext::setFolder(const std::optional<QString>& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    emit folderChanged();
}

void BrowsingContext::setVisibleItems(QList<ImageItem> items, GridIndexMap sections, Reveal reveal)
{
    m_visibleItems = std::move(items);
    m_sections = std::move(sections);
    // An empty hash marks it stale, so positions() rebuilds it on the next query.
    m_positions.clear();
    emit visibleItemsChanged(reveal);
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

QList<ImageItem> BrowsingContext::selectedItems() const
{
    QList<ImageItem> items;
    if (m_selection.isEmpty())
        return items;
    // Selected URLs that are no longer visible find no position and are dropped here.
    QList<qsizetype> positions;
    positions.reserve(m_selection.size());
    for (const QString& url : m_selection) {
        if (const std::optional<qsizetype> position = positionOf(url))
            positions.append(*position);
    }
    // Sorting positions rather than URLs gives grid order: for selection {c, a} over items a, b, c
    // it yields positions 0, 2, so the result is a, c.
    std::sort(positions.begin(), positions.end());
    items.reserve(positions.size());
    for (const qsizetype position : positions)
        items.append(m_visibleItems[position]);
    return items;
}

QList<QString> BrowsingContext::selectedURLs() const
{
    QList<QString> urls;
    for (const ImageItem& item : selectedItems())
        urls.append(item.url);
    return urls;
}

const QHash<QString, qsizetype>& BrowsingContext::positions() const
{
    if (m_positions.isEmpty()) {
        m_positions.reserve(m_visibleItems.size());
        for (qsizetype i = 0; i < m_visibleItems.size(); ++i)
            m_positions.insert(m_visibleItems[i].url, i);
    }
    return m_positions;
}

std::optional<qsizetype> BrowsingContext::positionOf(const QString& url) const
{
    const QHash<QString, qsizetype>& all = positions();
    const auto found = all.constFind(url);
    return found == all.cend() ? std::nullopt : std::optional(*found);
}

QList<QString> BrowsingContext::selectedFiles() const
{
    QList<QString> files;
    for (const ImageItem& item : selectedItems())
        files += item.files();
    return files;
}

QList<QString> BrowsingContext::filesOf(const QString& url) const
{
    const std::optional<qsizetype> position = positionOf(url);
    // A URL that is not shown stands for itself alone.
    return position ? m_visibleItems[*position].files() : QList<QString>{url};
}

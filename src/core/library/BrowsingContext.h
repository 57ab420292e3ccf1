#pragma once

#include "library/GridIndexMap.h"
#include "library/ImageItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// What the user is browsing: the folder shown, the items the grid shows, the
// selected ones (by URL) and the current one. Panels read it and listen to
// its signals instead of being told of every change.
class BrowsingContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<QString>& folder() const { return m_folder; }
    void setFolder(const std::optional<QString>& folder);

    // Where the grid goes when the visible items change: to the top (another
    // folder), nowhere (the same folder again, a rating that changed who is
    // shown), or to the selection (a new sort, search or filter).
    enum class Reveal { top, unchanged, selection };
    Q_ENUM(Reveal)

    const QList<ImageItem>& visibleItems() const { return m_visibleItems; }
    // The visible items in their grid sections.
    const GridIndexMap& sections() const { return m_sections; }
    // The selection is kept by URL: what is still shown stays selected.
    void setVisibleItems(QList<ImageItem> items, GridIndexMap sections, Reveal reveal);

    const QSet<QString>& selection() const { return m_selection; }
    // The item the keys act on: the last one selected, or none.
    const std::optional<QString>& currentItem() const { return m_currentItem; }
    void setSelection(QSet<QString> urls, std::optional<QString> current);
    // Where `url` stands among the visible items; none when it is not shown.
    std::optional<qsizetype> positionOf(const QString& url) const;
    // The selected items in grid order.
    QList<ImageItem> selectedItems() const;
    QList<QString> selectedURLs() const;
    // Every file the selected items stand for (a shot's RAW beside its JPEG).
    QList<QString> selectedFiles() const;
    // The files the shown item at `url` stands for; just `url` when it is not shown.
    QList<QString> filesOf(const QString& url) const;

    // The ratings of these images changed; what shows them repaints.
    void noteRatingsChanged(const QList<QString>& urls);

signals:
    void folderChanged();
    void visibleItemsChanged(BrowsingContext::Reveal reveal);
    void selectionChanged();
    void ratingsChanged(const QList<QString>& urls);

private:
    std::optional<QString> m_folder;
    QList<ImageItem> m_visibleItems;
    GridIndexMap m_sections;
    // Where each visible URL stands, made when first asked after a change, so
    // the selection's order costs its own size, not the folder's.
    mutable QHash<QString, qsizetype> m_positions;
    const QHash<QString, qsizetype>& positions() const;
    QSet<QString> m_selection;
    std::optional<QString> m_currentItem;
};

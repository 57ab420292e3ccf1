#pragma once

#include "library/ImageItem.h"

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

    const QList<ImageItem>& visibleItems() const { return m_visibleItems; }
    void setVisibleItems(QList<ImageItem> items);

    const QSet<QString>& selection() const { return m_selection; }
    // The item the keys act on: the last one selected, or none.
    const std::optional<QString>& currentItem() const { return m_currentItem; }
    void setSelection(QSet<QString> urls, std::optional<QString> current);

    // The ratings of these images changed; what shows them repaints.
    void noteRatingsChanged(const QList<QString>& urls);

signals:
    void folderChanged();
    void visibleItemsChanged();
    void selectionChanged();
    void ratingsChanged(const QList<QString>& urls);

private:
    std::optional<QString> m_folder;
    QList<ImageItem> m_visibleItems;
    QSet<QString> m_selection;
    std::optional<QString> m_currentItem;
};

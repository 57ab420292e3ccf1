// The grid's data source: sections, cells, headers, prefetching and drag-out;
// building the grid into its pane and wiring its callbacks.
#include "AppDelegate.h"

#include "BrowserPanes.h"
#include "CommandActions.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"

#include "platform/Pasteboard.h"
#include "ratings/RatingStore.h"
#include "thumbnails/ThumbnailProvider.h"

#include <QNativeGestureEvent>

#include <algorithm>

qsizetype AppDelegate::numberOfSections() const { return m_groups.size(); }

qsizetype AppDelegate::numberOfItems(qsizetype section) const
{
    // A section out of range, such as -1 or one past the last group, has 0 items.
    return section >= 0 && section < m_groups.size() ? m_groups[section].count : 0;
}

QString AppDelegate::headerTitle(qsizetype section) const
{
    return section >= 0 && section < m_groups.size() ? m_groups[section].title : QString();
}

int AppDelegate::headerHeight(qsizetype section) const
{
    // Headers show only when sorting by date or capture date, with height 30; any other sort key
    // gives height 0 for every section.
    const bool byDay = m_sortKey == SortKey::date || m_sortKey == SortKey::captureDate;
    return byDay && section >= 0 && section < m_groups.size() ? 30 : 0;
}

void AppDelegate::configureCell(ImageCell& cell, const GridIndexPath& path)
{
    // A path with no flat index in the current map leaves the cell as it was.
    const std::optional<qsizetype> flat = m_indexMap.flatIndex(path);
    if (!flat)
        return;
    const ImageItem& item = m_context.visibleItems()[*flat];
    cell.configure(item, currentBucket(), ratingStore().rating(item.url));
}

void AppDelegate::prefetch(const QList<GridIndexPath>& paths)
{
    const int bucket = currentBucket();
    ThumbnailProvider& provider = ThumbnailProvider::shared();
    for (const GridIndexPath& path : paths) {
        if (const std::optional<qsizetype> flat = m_indexMap.flatIndex(path)) {
            const ImageItem& item = m_context.visibleItems()[*flat];
            // The completion ignores the image: the request only asks the provider to make the
            // thumbnail ahead of time, at prefetch priority.
            provider.requestThumbnail(item.url, bucket, ImageCell::stamp(item), [](const QImage&) {},
                                      ThumbnailProvider::Priority::prefetch);
        }
    }
}

QMimeData* AppDelegate::dragData(const QList<GridIndexPath>& paths)
{
    // There is nothing to drag when no items are visible, or when no path maps to an item.
    if (m_context.visibleItems().isEmpty())
        return nullptr;
    QList<qsizetype> flats;
    for (const GridIndexPath& path : paths) {
        if (const std::optional<qsizetype> flat = m_indexMap.flatIndex(path))
            flats.append(*flat);
    }
    if (flats.isEmpty())
        return nullptr;
    // Sorting the flat indexes drags files in visible order, whatever order the paths came in:
    // paths mapping to 7, 2 and 5 give files 2, 5 and 7.
    std::sort(flats.begin(), flats.end());
    QList<QString> files;
    for (const qsizetype flat : flats)
        files.append(m_context.visibleItems()[flat].url);
    return Pasteboard::fileURLData(files, false);
}

void AppDelegate::buildGrid()
{
    m_collectionView = new GridCollectionView;
    // Cells are 10 wider and 30 taller than the thumbnail bucket, e.g. bucket 160 gives 170 by
    // 190.
    m_collectionView->setItemSize(QSize(currentBucket() + 10, currentBucket() + 30));
    // The grid gets two calls into the shared provider: one reads a thumbnail already cached for
    // that url, bucket and stamp, and the other requests it with a completion.
    m_collectionView->setThumbnailSource(
        {[](const QString& url, int bucket, qint64 stamp) {
             return ThumbnailProvider::shared().cachedThumbnail(url, bucket, stamp);
         },
         [](const QString& url, int bucket, qint64 stamp, ThumbnailSource::Completion completion) {
             ThumbnailProvider::shared().requestThumbnail(url, bucket, stamp, std::move(completion));
         }});
    m_collectionView->setDataSource(this);
    m_panes->setGrid(m_collectionView);

    // Each callback holds a QPointer, so one that fires after this delegate is destroyed does
    // nothing.
    QPointer<AppDelegate> self(this);
    m_collectionView->onSelectionChanged = [self] {
        if (self)
            self->selectionDidChangeExternally();
    };
    m_collectionView->onArrowMoved = [self](int step, bool extending) {
        if (self)
            self->moveSelection(step, extending);
    };
    m_collectionView->onMovedToEnd = [self](bool toLast, bool extending) {
        if (self)
            self->moveSelectionToEnd(toLast, extending);
    };
    m_collectionView->onSpacePressed = [self] {
        if (self)
            self->togglePreview(std::nullopt);
    };
    m_collectionView->onDoubleClick = [self](GridIndexPath path) {
        if (self)
            self->togglePreview(path);
    };
    m_collectionView->onRatingKey = [self](int rating) {
        if (self)
            self->applyRating(rating);
    };
    // Backspace and a Delete the window's shortcut did not take: the command, if enabled.
    m_collectionView->onDeletePressed = [action = QPointer(m_actions->moveToTrash)] {
        if (action)
            action->trigger();
    };
    // Pinch arrives as native gestures anywhere over the window's content.
    m_panes->setAttribute(Qt::WA_AcceptTouchEvents);
    m_panes->installEventFilter(this);
    // The viewport is filtered too, so a gesture it receives reaches the pinch handling.
    m_collectionView->viewport()->installEventFilter(this);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Every event except a native gesture goes to the base filter untouched.
    if (event->type() != QEvent::NativeGesture)
        return QObject::eventFilter(watched, event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        // Each pinch restarts its total at 0: steps of 0.1, 0.15 and -0.05 report changed with
        // 0.1, 0.25 and 0.2, then ended with 0.2.
        m_pinchMagnification = 0;
        handlePinch(PinchState::began, 0);
        break;
    case Qt::ZoomNativeGesture:
        // Qt reports each step's change; the gesture's total is what counts.
        m_pinchMagnification += gesture->value();
        handlePinch(PinchState::changed, m_pinchMagnification);
        break;
    case Qt::EndNativeGesture:
        handlePinch(PinchState::ended, m_pinchMagnification);
        break;
    default:
        // Other native gesture types pass on without being accepted.
        return QObject::eventFilter(watched, event);
    }
    // Accepted, or Qt hands it on up to the panes and each step counts twice.
    gesture->accept();
    return true;
}

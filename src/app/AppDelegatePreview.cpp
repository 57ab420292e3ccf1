// The full-size preview: Space and double click open it on the selection (or
// on everything shown), at the clicked image; its rating keys rate like the grid's.
#include "AppDelegate.h"

#include "MainWindow.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"
#include "preview/PreviewModel.h"

#include "ratings/RatingStore.h"
#include "thumbnails/ThumbnailProvider.h"

void AppDelegate::wirePreview()
{
    m_previewModel = new PreviewModel(this);
    QPointer<AppDelegate> self(this);
    m_previewModel->onRatingKey = [self](int rating) {
        if (!self)
            return;
        if (const std::optional<QString> url = self->m_previewModel->currentItem())
            self->m_ratings.apply(rating, {*url});
    };
    m_previewModel->ratingOf = [self](const QString& url) { return self ? self->ratingStore().rating(url) : 0; };
    m_previewModel->placeholderFor = [self](const QString& url, std::function<void(const QImage&)> done) {
        if (self)
            self->previewPlaceholder(url, std::move(done));
    };
    m_previewModel->onPanelClosed = [self] {
        if (!self)
            return;
        self->m_previewStamps.clear();
        // The keyboard goes back to the grid, not to whatever control had it last.
        if (self->m_window && self->m_collectionView) {
            self->m_window->activateWindow();
            self->m_collectionView->setFocus(Qt::OtherFocusReason);
        }
    };
}

void AppDelegate::togglePreview(std::optional<GridIndexPath> clickedIndexPath)
{
    if (m_previewModel->isPanelVisible()) {
        m_previewModel->closePanel();
        return;
    }
    const QList<ImageItem> selected = selectedItems();
    const QList<ImageItem>& shown = selected.isEmpty() ? m_context.visibleItems() : selected;
    qsizetype start = 0;
    if (clickedIndexPath) {
        const std::optional<qsizetype> flat = m_indexMap.flatIndex(*clickedIndexPath);
        if (flat && *flat < m_context.visibleItems().size()) {
            const QString& clicked = m_context.visibleItems()[*flat].url;
            const auto found = std::find_if(shown.begin(), shown.end(),
                                            [&clicked](const ImageItem& item) { return item.url == clicked; });
            if (found != shown.end())
                start = found - shown.begin();
        }
    }
    QList<QString> urls;
    urls.reserve(shown.size());
    m_previewStamps.clear();
    for (const ImageItem& item : shown) {
        urls.append(item.url);
        m_previewStamps.insert(item.url, ImageCell::stamp(item));
    }
    m_previewModel->present(urls, start);
}

void AppDelegate::closePreview() { m_previewModel->closePanel(); }

bool AppDelegate::isPreviewVisible() const { return m_previewModel->isPanelVisible(); }

void AppDelegate::previewPlaceholder(const QString& url, std::function<void(const QImage&)> done)
{
    const auto stamp = m_previewStamps.constFind(url);
    if (stamp == m_previewStamps.cend()) {
        done({});
        return;
    }
    // The largest thumbnail already in memory, the grid's own size first.
    ThumbnailProvider& provider = ThumbnailProvider::shared();
    const int bucket = currentBucket();
    QImage image = provider.cachedThumbnail(url, bucket, *stamp);
    for (auto size = bucketSizes.rbegin(); image.isNull() && size != bucketSizes.rend(); ++size)
        image = provider.cachedThumbnail(url, *size, *stamp);
    if (!image.isNull()) {
        done(image);
        return;
    }
    // Else the disk cache (or the generator), which answers later on the main thread.
    provider.requestThumbnail(url, bucket, *stamp, std::move(done));
}

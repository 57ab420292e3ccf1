#include "PreviewController.h"

#include "GridController.h"
#include "RatingsController.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"
#include "preview/PreviewModel.h"
#include "preview/PreviewPanel.h"

#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"
#include "thumbnails/ThumbnailProvider.h"

PreviewController::PreviewController(BrowsingContext& context, RatingsController& ratings, GridController& grid,
                                     QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_ratings(ratings)
    , m_grid(grid)
    , m_model(new PreviewModel(this))
{
    connect(&grid, &GridController::previewRequested, this, &PreviewController::toggle);
    connect(&context, &BrowsingContext::ratingsChanged, this, &PreviewController::showRatings);
    QPointer<PreviewController> self(this);
    m_model->onRatingKey = [self](int rating) {
        if (!self)
            return;
        if (const std::optional<QString> url = self->m_model->currentItem())
            self->m_ratings.apply(rating, {*url});
    };
    m_model->ratingOf = [self](const QString& url) { return self ? self->m_ratings.ratingStore().rating(url) : 0; };
    m_model->labelOf = [self](const QString& url) {
        return self ? self->m_ratings.ratingStore().label(url) : ColourLabel::none;
    };
    m_model->placeholderFor = [self](const QString& url, std::function<void(const QImage&)> done) {
        if (self)
            self->placeholder(url, std::move(done));
    };
    m_model->onPanelClosed = [self] {
        if (!self)
            return;
        self->m_stamps.clear();
        // The keyboard goes back to the grid, not to whatever control had it last.
        if (GridCollectionView* view = self->m_grid.view()) {
            view->window()->activateWindow();
            view->setFocus(Qt::OtherFocusReason);
        }
    };
}

void PreviewController::toggle(std::optional<GridIndexPath> clicked)
{
    if (m_model->isPanelVisible()) {
        m_model->closePanel();
        return;
    }
    const QList<ImageItem> selected = m_context.selectedItems();
    const QList<ImageItem>& shown = selected.isEmpty() ? m_context.visibleItems() : selected;
    qsizetype start = 0;
    if (clicked) {
        const std::optional<qsizetype> flat = m_context.sections().flatIndex(*clicked);
        if (flat && *flat < m_context.visibleItems().size()) {
            const QString& url = m_context.visibleItems()[*flat].url;
            const auto found =
                std::find_if(shown.begin(), shown.end(), [&url](const ImageItem& item) { return item.url == url; });
            if (found != shown.end())
                start = found - shown.begin();
        }
    }
    QList<QString> urls;
    urls.reserve(shown.size());
    m_stamps.clear();
    for (const ImageItem& item : shown) {
        urls.append(item.url);
        m_stamps.insert(item.url, ImageCell::stamp(item));
    }
    m_model->present(urls, start);
}

void PreviewController::close() { m_model->closePanel(); }

bool PreviewController::isVisible() const { return m_model->isPanelVisible(); }

void PreviewController::showRatings(const QList<QString>& urls)
{
    const std::optional<QString> shown = m_model->currentItem();
    if (shown && urls.contains(*shown))
        m_model->panel().refreshCurrentPreviewItem();
}

void PreviewController::placeholder(const QString& url, std::function<void(const QImage&)> done)
{
    const auto stamp = m_stamps.constFind(url);
    if (stamp == m_stamps.cend()) {
        done({});
        return;
    }
    // The largest thumbnail already in memory, the grid's own size first.
    ThumbnailProvider& provider = ThumbnailProvider::shared();
    const int bucket = m_grid.currentBucket();
    QImage image = provider.cachedThumbnail(url, bucket, *stamp);
    for (auto size = GridController::bucketSizes.rbegin(); image.isNull() && size != GridController::bucketSizes.rend();
         ++size)
        image = provider.cachedThumbnail(url, *size, *stamp);
    if (!image.isNull()) {
        done(image);
        return;
    }
    // Else the disk cache (or the generator), which answers later on the main thread.
    provider.requestThumbnail(url, bucket, *stamp, std::move(done));
}

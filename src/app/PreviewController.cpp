/*
 * Opens and closes the preview on the grid's request, choosing which images it pages through and
 * where it starts. It serves the preview model its marks, sharpest regions and placeholder
 * thumbnails through callbacks. Most callbacks hold a QPointer to this controller, so one that
 * runs after the controller is gone answers with nothing, zero or no label. Thumbnail stamps are
 * gathered when the preview opens and cleared when it closes.
 */
#include "PreviewController.h"

#include "CommandActions.h"
#include "CullingController.h"
#include "GridController.h"
#include "RatingsController.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"
#include "preview/PreviewModel.h"
#include "preview/PreviewPanel.h"

#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"
#include "thumbnails/ThumbnailProvider.h"

PreviewController::PreviewController(BrowsingContext& context, RatingsController& ratings,
                                     const CullingController& culling, GridController& grid, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_ratings(ratings)
    , m_grid(grid)
    , m_model(new PreviewModel(this))
{
    connect(&grid, &GridController::previewRequested, this, &PreviewController::toggle);
    connect(&context, &BrowsingContext::ratingsChanged, this, &PreviewController::showRatings);
    QPointer<PreviewController> self(this);
    // The preview's marking keys go through the same ratings path as the grid's.
    m_model->onMarkKey = [self](const KeyMap::Action& key) {
        if (self)
            self->mark(key);
    };
    connect(m_model, &PreviewModel::currentItemChanged, this, [this](const QString& url) {
        // Only while paging through all shown images; with a multi-selection the grid's selection
        // stays as it is.
        if (m_gridFollows)
            m_grid.select(url);
    });
    m_model->ratingOf = [self](const QString& url) { return self ? self->m_ratings.ratingStore().rating(url) : 0; };
    m_model->labelOf = [self](const QString& url) {
        return self ? self->m_ratings.ratingStore().label(url) : ColourLabel::none;
    };
    // Z goes to where the image is sharpest.
    m_model->sharpestRegionOf = [&culling](const QString& url) { return culling.sharpestRegionOf(url); };
    m_model->placeholderFor = [self](const QString& url, std::function<void(const QImage&)> done) {
        if (self)
            self->placeholder(url, std::move(done));
    };
    m_model->onPanelClosed = [self] {
        if (!self)
            return;
        // The stamps belong to the closed preview's list; later placeholder requests get an empty
        // image.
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
    // Two or more selected: those only. Else everything shown, from the one selected.
    m_gridFollows = selected.size() <= 1;
    const QList<ImageItem>& shown = m_gridFollows ? m_context.visibleItems() : selected;
    std::optional<QString> from = m_gridFollows ? m_context.currentItem() : std::nullopt;
    if (clicked) {
        // A clicked cell overrides the current item, even with a multi-selection; a path that maps
        // past the visible items is ignored.
        const std::optional<qsizetype> flat = m_context.sections().flatIndex(*clicked);
        if (flat && *flat < m_context.visibleItems().size())
            from = m_context.visibleItems()[*flat].url;
    }
    qsizetype start = 0;
    if (from) {
        const auto found =
            std::find_if(shown.begin(), shown.end(), [&from](const ImageItem& item) { return item.url == *from; });
        // An image missing from the list, such as a clicked one outside a multi-selection, starts
        // the preview at the first.
        if (found != shown.end())
            start = found - shown.begin();
    }
    QList<QString> urls;
    urls.reserve(shown.size());
    m_stamps.clear();
    for (const ImageItem& item : shown) {
        urls.append(item.url);
        // One stamp per listed image, so placeholders ask the thumbnail cache for matching
        // entries.
        m_stamps.insert(item.url, ImageCell::stamp(item));
    }
    m_model->present(urls, start);
}

void PreviewController::close() { m_model->closePanel(); }

bool PreviewController::isVisible() const { return m_model->isPanelVisible(); }

void PreviewController::showRatings(const QList<QString>& urls)
{
    const std::optional<QString> shown = m_model->currentItem();
    // Refreshes only when the image on screen is among those whose marks changed.
    if (shown && urls.contains(*shown))
        m_model->panel().refreshCurrentPreviewItem();
}

void PreviewController::mark(const KeyMap::Action& key)
{
    const std::optional<QString> url = m_model->currentItem();
    if (!url)
        return;
    // The key applies to the files the context gives for the shown item.
    m_ratings.applyKey(key, m_context.filesOf(*url));
    // m_actions stays null until connectCommands, so there is no auto-advance before then.
    if (m_actions && m_actions->autoAdvance->isChecked())
        m_model->showNext();
}

void PreviewController::placeholder(const QString& url, std::function<void(const QImage&)> done)
{
    const auto stamp = m_stamps.constFind(url);
    if (stamp == m_stamps.cend()) {
        // An image outside the preview's list is answered at once with a null image.
        done({});
        return;
    }
    // The largest thumbnail already in memory, the grid's own size first.
    ThumbnailProvider& provider = ThumbnailProvider::shared();
    const int bucket = m_grid.currentBucket();
    QImage image = provider.cachedThumbnail(url, bucket, *stamp);
    // Then every bucket size, walking the list from its end, until one is cached.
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

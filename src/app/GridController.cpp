// The grid's data source, its selection and the commands on it, the thumbnail size.
#include "GridController.h"

#include "CommandActions.h"
#include "CullingController.h"
#include "QuitGuard.h"
#include "RatingsController.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"

#include "platform/FileManager.h"
#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "ratings/RatingStore.h"
#include "ratings/ShotMarks.h"
#include "thumbnails/ThumbnailProvider.h"

#include <QNativeGestureEvent>
#include <QScrollBar>

#include <algorithm>

// The saved step is clamped to the indexes of bucketSizes, so a stored 9 with five sizes becomes
// step 4.
GridController::GridController(BrowsingContext& context, RatingsController& ratings, CullingController& culling,
                               Settings& settings, const QuitGuard& jobs, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_ratings(ratings)
    , m_culling(culling)
    , m_settings(settings)
    , m_jobs(jobs)
    , m_step(std::clamp(settings.thumbBucket(), 0, int(bucketSizes.size()) - 1))
{
    connect(&m_context, &BrowsingContext::visibleItemsChanged, this, &GridController::showVisibleItems);
    connect(&m_context, &BrowsingContext::ratingsChanged, this, &GridController::showRatings);
    connect(&m_culling, &CullingController::measuresChanged, this, &GridController::showCullingMarks);
    // Culling gets a live view of the size, so its measuring follows the bucket the grid currently
    // shows, even after zooming.
    m_culling.bucket = [this] { return currentBucket(); };
    connect(&m_context, &BrowsingContext::selectionChanged, this, &GridController::updateCommands);
    connect(&m_jobs, &QuitGuard::busyChanged, this, &GridController::updateCommands);
}

// Until this runs, m_view and m_actions are null and the show, selection and command methods
// return early. The item size adds 10 to the bucket in width and 30 in height, so 96 gives 106 by
// 126.
GridCollectionView* GridController::buildView(CommandActions& actions, QWidget* pinchArea)
{
    m_actions = &actions;
    m_view = new GridCollectionView;
    m_view->setItemSize(QSize(currentBucket() + 10, currentBucket() + 30));
    // Four callbacks into the shared ThumbnailProvider: cached and requested thumbnails, then
    // cached and requested quick pictures, each keyed by url, bucket and stamp.
    m_view->setThumbnailSource(
        {[](const QString& url, int bucket, qint64 stamp) {
             return ThumbnailProvider::shared().cachedThumbnail(url, bucket, stamp);
         },
         [](const QString& url, int bucket, qint64 stamp, ThumbnailSource::Completion completion) {
             ThumbnailProvider::shared().requestThumbnail(url, bucket, stamp, std::move(completion));
         },
         [](const QString& url, int bucket, qint64 stamp) {
             return ThumbnailProvider::shared().cachedQuickPicture(url, bucket, stamp);
         },
         [](const QString& url, int bucket, qint64 stamp, ThumbnailSource::Completion completion) {
             ThumbnailProvider::shared().requestQuickPicture(url, bucket, stamp, std::move(completion));
         }});
    m_view->setDataSource(this);

    // The view's callbacks hold a QPointer, so one that fires after this controller is destroyed
    // does nothing.
    QPointer<GridController> self(this);
    m_view->onSelectionChanged = [self] {
        if (self)
            self->selectionChangedInView();
    };
    m_view->onArrowMoved = [self](int step, bool extending) {
        if (self)
            self->moveSelection(step, extending);
    };
    m_view->onMovedToEnd = [self](bool toLast, bool extending) {
        if (self)
            self->moveSelectionToEnd(toLast, extending);
    };
    m_view->onSpacePressed = [self] {
        // Space sends no path, while a double click sends the clicked cell's path.
        if (self)
            emit self->previewRequested(std::nullopt);
    };
    m_view->onDoubleClick = [self](GridIndexPath path) {
        if (self)
            emit self->previewRequested(path);
    };
    m_view->onMarkKey = [self](const KeyMap::Action& key) {
        if (self)
            self->mark(key);
    };
    // A burst opens in place, or closes: by a click on its count, or by S on the selection.
    m_view->onStackCountClicked = [self](GridIndexPath path) {
        if (!self)
            return;
        // The cell's path is turned into a flat index into visibleItems; a path outside the
        // sections is ignored.
        if (const std::optional<qsizetype> flat = self->sections().flatIndex(path))
            self->m_culling.toggleStack(self->m_context.visibleItems()[*flat].url);
    };
    m_view->onStackKeyPressed = [self] {
        // Uses the context's current item, so the key toggles the stack of the focused shot only,
        // not that of every selected shot.
        if (self && self->m_context.currentItem())
            self->m_culling.toggleStack(*self->m_context.currentItem());
    };
    m_view->setShowsCullingMarks(m_culling.showsMarks());
    // Backspace and a Delete the window's shortcut did not take: the command, if enabled.
    m_view->onDeletePressed = [action = QPointer(actions.moveToTrash)] {
        if (action)
            action->trigger();
    };
    // Pinch arrives as native gestures anywhere over the window's content.
    pinchArea->setAttribute(Qt::WA_AcceptTouchEvents);
    // Filtered on both the pinch area and the view's viewport, so eventFilter sees gestures over
    // either.
    pinchArea->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    connect(actions.selectAll, &QAction::triggered, this, &GridController::selectAll);
    connect(actions.copy, &QAction::triggered, this, &GridController::copySelectedFiles);
    connect(actions.reveal, &QAction::triggered, this, &GridController::revealInFileManager);
    connect(actions.zoomIn, &QAction::triggered, this, [this] { setThumbnailStep(m_step + 1); });
    connect(actions.zoomOut, &QAction::triggered, this, [this] { setThumbnailStep(m_step - 1); });
    actions.autoAdvance->setChecked(m_settings.autoAdvance());
    connect(actions.autoAdvance, &QAction::toggled, this, [this](bool on) { m_settings.setAutoAdvance(on); });
    connect(&m_context, &BrowsingContext::visibleItemsChanged, this, &GridController::updateCommands);
    connect(&m_context, &BrowsingContext::folderChanged, this, &GridController::updateCommands);
    // Run now so the commands start in the right state before any context signal arrives.
    updateCommands();
    return m_view;
}

void GridController::takeFocus()
{
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

// Reveal needs shown items and no running job, select all needs shown items, and copy needs a
// selection.
void GridController::updateCommands()
{
    if (!m_actions)
        return;
    const bool hasItems = !m_context.visibleItems().isEmpty();
    const bool hasSelection = !m_context.selection().isEmpty();
    m_actions->reveal->setEnabled(hasItems && !m_jobs.isBusy());
    m_actions->selectAll->setEnabled(hasItems);
    m_actions->copy->setEnabled(hasSelection);
}

namespace {

// "RAW+JPEG" (or "RAW+HEIF") on a shot's cell, "≠" added while its files' marks differ.
QString shotMark(const ImageItem& item, const ShotMarks& marks)
{
    // A shot without companion files gets no mark. A .heic or .heif main file with companions
    // reads RAW+HEIF, and any other reads RAW+JPEG.
    if (item.companions.isEmpty())
        return {};
    const QString extension = ImageItem::lowerCasedExtension(item.url);
    const bool heif = extension == QLatin1String("heic") || extension == QLatin1String("heif");
    return (heif ? QStringLiteral("RAW+HEIF") : QStringLiteral("RAW+JPEG")) + (marks.differ ? QStringLiteral(" ≠") : QString());
}

} // namespace

// ---- data source ----

qsizetype GridController::numberOfSections() const { return sections().groups.size(); }

// Out-of-range sections read as empty rather than failing.
qsizetype GridController::numberOfItems(qsizetype section) const
{
    const auto& groups = sections().groups;
    return section >= 0 && section < groups.size() ? groups[section].count : 0;
}

QString GridController::headerTitle(qsizetype section) const
{
    const auto& groups = sections().groups;
    return section >= 0 && section < groups.size() ? groups[section].title : QString();
}

int GridController::headerHeight(qsizetype section) const
{
    // Day sections have titles; a sort by name has one untitled section.
    const auto& groups = sections().groups;
    return section >= 0 && section < groups.size() && !groups[section].title.isEmpty() ? 30 : 0;
}

void GridController::configureCell(ImageCell& cell, const GridIndexPath& path)
{
    // Paths outside the current sections leave the cell as it is.
    const std::optional<qsizetype> flat = sections().flatIndex(path);
    if (!flat)
        return;
    const ImageItem& item = m_context.visibleItems()[*flat];
    // Rating and label come from ShotMarks over the whole shot, so its files are shown as one.
    const ShotMarks marks = ShotMarks::of(m_ratings.ratingStore(), item);
    cell.configure(item, currentBucket(), marks.rating, marks.label);
    cell.view().setShotMark(shotMark(item, marks));
    cell.view().setCullingMarks(m_culling.marksOf(item));
}

// Requests thumbnails at prefetch priority with a completion that discards the image, so the
// request matters only for its effect inside the provider.
void GridController::prefetch(const QList<GridIndexPath>& paths)
{
    const int bucket = currentBucket();
    ThumbnailProvider& provider = ThumbnailProvider::shared();
    for (const GridIndexPath& path : paths) {
        if (const std::optional<qsizetype> flat = sections().flatIndex(path)) {
            const ImageItem& item = m_context.visibleItems()[*flat];
            provider.requestThumbnail(item.url, bucket, ImageCell::stamp(item), [](const QImage&) {},
                                      ThumbnailProvider::Priority::prefetch);
        }
    }
}

QMimeData* GridController::dragData(const QList<GridIndexPath>& paths)
{
    QList<qsizetype> flats;
    for (const GridIndexPath& path : paths) {
        if (const std::optional<qsizetype> flat = sections().flatIndex(path))
            flats.append(*flat);
    }
    if (flats.isEmpty())
        return nullptr;
    // Sorted so the dragged files follow grid order, whatever order the paths came in.
    std::sort(flats.begin(), flats.end());
    QList<QString> files;
    for (const qsizetype flat : flats)
        files.append(m_context.visibleItems()[flat].url);
    return Pasteboard::fileURLData(files, false);
}

// ---- following the context ----

void GridController::showVisibleItems(BrowsingContext::Reveal reveal)
{
    // Positions change with the items: the keyboard's anchor starts afresh.
    m_navigator = SelectionNavigator();
    // With no view, noteSelection finds no selected paths and the navigator has just been reset,
    // so the context's selection is set empty with no current item.
    if (!m_view) {
        noteSelection();
        return;
    }
    // The scroll offset is saved before reloadData so that Reveal::unchanged can restore it.
    const int scrolled = m_view->verticalScrollBar()->value();
    m_view->reloadData(); // before the selection, which names positions in the new grid
    // The selection follows its files, never the positions they used to have;
    // one walk over the sections instead of a section search per item.
    const QSet<QString>& selected = m_context.selection();
    QList<GridIndexPath> paths;
    if (!selected.isEmpty()) {
        const GridIndexMap& map = sections();
        for (qsizetype section = 0; section < map.groups.size(); ++section) {
            const DateGrouper::Group& group = map.groups[section];
            for (qsizetype item = 0; item < group.count; ++item) {
                // startingIndex plus item is the flat index in visibleItems; the third item of a
                // section starting at 40 is 42.
                if (selected.contains(m_context.visibleItems()[group.startingIndex + item].url))
                    paths.append({section, item});
            }
        }
    }
    m_view->setSelectedIndexPaths(paths);
    noteSelection();
    // top scrolls to the start, unchanged restores the saved offset, and selection scrolls to the
    // last selected cell in walk order.
    switch (reveal) {
    case BrowsingContext::Reveal::top: m_view->verticalScrollBar()->setValue(0); break;
    case BrowsingContext::Reveal::unchanged: m_view->verticalScrollBar()->setValue(scrolled); break;
    case BrowsingContext::Reveal::selection:
        if (!paths.isEmpty())
            m_view->scrollToItem(paths.last());
        break;
    }
}

void GridController::showRatings(const QList<QString>& urls)
{
    if (!m_view)
        return;
    // Built once so each file is looked up in the set rather than searched for in the list.
    const QSet<QString> changed(urls.begin(), urls.end());
    RatingStore& store = m_ratings.ratingStore();
    const QHash<GridIndexPath, ImageCell*>& cells = m_view->visibleCells();
    for (auto cell = cells.constBegin(); cell != cells.constEnd(); ++cell) {
        const std::optional<qsizetype> flat = sections().flatIndex(cell.key());
        if (!flat)
            continue;
        const ImageItem& item = m_context.visibleItems()[*flat];
        const QList<QString> files = item.files();
        // A cell is refreshed if any of its shot's files changed, so a mark on only the JPEG of a
        // RAW+JPEG pair still updates it.
        if (std::any_of(files.begin(), files.end(), [&changed](const QString& file) { return changed.contains(file); })) {
            const ShotMarks marks = ShotMarks::of(store, item);
            cell.value()->view().setMarks(marks.rating, marks.label);
            cell.value()->view().setShotMark(shotMark(item, marks));
        }
    }
}

// Only cells on screen are updated here; the others get their marks from configureCell when they
// are configured.
void GridController::showCullingMarks()
{
    if (!m_view)
        return;
    m_view->setShowsCullingMarks(m_culling.showsMarks());
    const QHash<GridIndexPath, ImageCell*>& cells = m_view->visibleCells();
    for (auto cell = cells.constBegin(); cell != cells.constEnd(); ++cell) {
        if (const std::optional<qsizetype> flat = sections().flatIndex(cell.key()))
            cell.value()->view().setCullingMarks(m_culling.marksOf(m_context.visibleItems()[*flat]));
    }
}

// ---- selection ----

QList<qsizetype> GridController::selectedFlatIndexes() const
{
    QList<qsizetype> flats;
    if (!m_view)
        return flats;
    for (const GridIndexPath& path : m_view->selectedIndexPaths()) {
        if (const std::optional<qsizetype> flat = sections().flatIndex(path))
            flats.append(*flat);
    }
    // Sorted ascending, so flats.last() is the selected item furthest down the grid, which
    // noteSelection and moveSelection fall back on.
    std::sort(flats.begin(), flats.end());
    return flats;
}

void GridController::noteSelection()
{
    const QList<qsizetype> flats = selectedFlatIndexes();
    QSet<QString> urls;
    for (const qsizetype flat : flats)
        urls.insert(m_context.visibleItems()[flat].url);
    // The keyboard focus wins, else the last selected item: selecting 3 and 7 with the mouse makes
    // 7 current. A focus past the end of visibleItems gives no current item.
    const std::optional<qsizetype> current =
        m_navigator.focus ? m_navigator.focus : flats.isEmpty() ? std::nullopt : std::optional(flats.last());
    m_context.setSelection(std::move(urls), current && *current < m_context.visibleItems().size()
                                                ? std::optional(m_context.visibleItems()[*current].url)
                                                : std::nullopt);
}

void GridController::selectionChangedInView()
{
    // A selection made in the view drops the keyboard anchor and focus, so the next extending move
    // starts from the selection's last item.
    m_navigator = SelectionNavigator();
    noteSelection();
}

void GridController::moveSelection(int delta, bool extending)
{
    const qsizetype count = sections().flatCount();
    if (count == 0 || delta == 0 || !m_view)
        return;
    // Moves stop at the grid's ends: with 10 items, +5 from 8 lands on 9, and -5 from 2 lands on
    // 0.
    const auto clamp = [count](qsizetype x) { return x <= 0 ? 0 : std::min(x, count - 1); };
    const QList<qsizetype> flats = selectedFlatIndexes();
    // An extending move continues from the keyboard focus; otherwise it starts from the last
    // selected item. With no selection, the move goes to the first item.
    const std::optional<qsizetype> base = extending && m_navigator.focus ? m_navigator.focus
        : flats.isEmpty()                                                ? std::nullopt
                                                                         : std::optional(flats.last());
    moveSelectionFocus(base ? clamp(*base + delta) : 0, extending);
}

void GridController::moveSelectionToEnd(bool toLast, bool extending)
{
    const qsizetype count = sections().flatCount();
    if (count == 0 || !m_view)
        return;
    moveSelectionFocus(toLast ? count - 1 : 0, extending);
}

void GridController::moveSelectionFocus(qsizetype focus, bool extending)
{
    // A plain move anchors at the new focus. An extending move without an anchor anchors at the
    // old focus, else at the last selected item, else at 0.
    if (!extending) {
        m_navigator.anchor = focus;
    } else if (!m_navigator.anchor) {
        const QList<qsizetype> flats = selectedFlatIndexes();
        const std::optional<qsizetype> base = m_navigator.focus ? m_navigator.focus
            : flats.isEmpty()                                   ? std::nullopt
                                                                : std::optional(flats.last());
        m_navigator.anchor = base.value_or(0);
    }
    m_navigator.focus = focus;

    const std::optional<GridIndexPath> target = sections().indexPath(focus);
    if (!target)
        return;
    if (!extending) {
        m_view->setSelectedIndexPaths({*target});
    } else {
        // The selection spans anchor and focus in either direction: anchor 5 and focus 2 give
        // indexPaths(2, 5), across section borders.
        const auto [low, high] = std::minmax(*m_navigator.anchor, focus);
        m_view->setSelectedIndexPaths(sections().indexPaths(low, high));
    }
    m_view->scrollToItem(*target);
    noteSelection();
}

void GridController::mark(const KeyMap::Action& key)
{
    const QList<QString> urls = m_context.selectedURLs();
    // The next image is found first: the marked one may leave the grid (a filter).
    std::optional<QString> next;
    // Auto-advance applies only to a single selected item with the action checked.
    if (urls.size() == 1 && m_actions && m_actions->autoAdvance->isChecked()) {
        const std::optional<qsizetype> at = m_context.positionOf(urls.first());
        if (at && *at + 1 < m_context.visibleItems().size())
            next = m_context.visibleItems()[*at + 1].url;
    }
    // A shot is marked as one: all its files.
    m_ratings.applyKey(key, m_context.selectedFiles());
    // If the next item has itself left the grid, positionOf finds nothing and select does nothing.
    if (next)
        select(*next);
}

void GridController::select(const QString& url)
{
    const std::optional<qsizetype> at = m_context.positionOf(url);
    if (at && m_view)
        moveSelectionFocus(*at, false);
}

void GridController::selectAll()
{
    if (!m_view)
        return;
    m_view->selectAll();
    selectionChangedInView();
}

void GridController::revealInFileManager()
{
    // With nothing selected, the folder itself is revealed; with no folder either, nothing
    // happens.
    QList<QString> files = m_context.selectedURLs();
    if (files.isEmpty() && m_context.folder())
        files.append(*m_context.folder());
    if (files.isEmpty())
        return;
    QPointer<GridController> self(this);
    // The failure signal names only the first file, and it is skipped if the controller is gone.
    FileManager::revealFiles(files, [self, first = files.first()] {
        if (self)
            emit self->revealFailed(first);
    });
}

void GridController::copySelectedFiles()
{
    const QList<QString> files = m_context.selectedURLs();
    if (!files.isEmpty())
        Pasteboard::writeFileURLs(files);
}

// ---- thumbnail size ----

void GridController::setThumbnailStep(int step)
{
    // Clamped first, so zooming past either end leaves the step equal and returns early.
    step = std::clamp(step, 0, int(bucketSizes.size()) - 1);
    if (step == m_step)
        return; // at an end: nothing changes, nothing is written
    m_step = step;
    // Stored as the index into bucketSizes, the same value the constructor reads back.
    m_settings.setThumbBucket(step);
    if (m_view) {
        m_view->setItemSize(QSize(currentBucket() + 10, currentBucket() + 30));
        // Reloaded because every cell's thumbnail bucket and item size change with the step.
        m_view->reloadData();
    }
    emit thumbnailStepChanged(step);
}

bool GridController::eventFilter(QObject* watched, QEvent* event)
{
    // Every event other than a native gesture goes on to the base filter.
    if (event->type() != QEvent::NativeGesture)
        return QObject::eventFilter(watched, event);
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
    case Qt::ZoomNativeGesture:
    case Qt::EndNativeGesture:
        // The result of m_pinch.feed is added to the step; a 0 changes nothing because
        // setThumbnailStep returns early on an equal step.
        setThumbnailStep(m_step + m_pinch.feed(gesture->gestureType(), gesture->value()));
        // Accepted, or Qt hands it on up to the panes and each step counts twice.
        gesture->accept();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

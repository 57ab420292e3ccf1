// Opening a folder, and from its items to what the grid shows: format filter,
// only-rated, search, sort, day sections.
#include "LibraryController.h"

#include "CommandActions.h"
#include "CullingController.h"
#include "RatingsController.h"

#include "library/DateGrouper.h"
#include "library/DirectoryScanner.h"
#include "library/ItemSorter.h"
#include "library/LibrarySearch.h"
#include "library/ShotGrouper.h"
#include "platform/FilePath.h"
#include "platform/MainThread.h"
#include "platform/Settings.h"
#include "platform/SystemErrors.h"
#include "ratings/RatingStore.h"
#include "ratings/ShotMarks.h"

#include <QPointer>
#include <QTimeZone>

#include <system_error>
#include <variant>

namespace {

// noteRecentDirectory trims the recent list to this many folders after moving the newest to the
// front.
constexpr int recentLimit = 10;

// Returns one URL per item, in item order; duplicates are kept.
QList<QString> urlsOf(const QList<ImageItem>& items)
{
    QList<QString> urls;
    urls.reserve(items.size());
    for (const ImageItem& item : items)
        urls.append(item.url);
    return urls;
}

} // namespace

// Built on the work queue and read on the main thread. The shared_ptr lets the posted closure and
// apply() use one outcome without copying the scan.
struct LibraryController::LoadOutcome {
    std::variant<DirectoryScanner::ScanResult, QString> result; // the sorted scan, or the error's description
    bool sidecarsRead = false; // the new items' sidecars were read afresh in the background
    FileDetails::Readings details; // read for a capture-date sort
};

// Sort, format filter, scan mode, pair merging and rating filter start from the stored settings.
// The setters below write each change back.
LibraryController::LibraryController(BrowsingContext& context, RatingsController& ratings, CullingController& culling,
                                     Settings& settings, WorkQueue& workQueue, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_ratings(ratings)
    , m_culling(culling)
    , m_settings(settings)
    , m_workQueue(workQueue)
    , m_sortKey(settings.sortKey())
    , m_sortAscending(settings.sortAscending())
    , m_activeFilter(settings.activeFilter())
    , m_recursiveScan(settings.recursiveScan())
    , m_mergePairs(settings.mergePairs())
    , m_ratingFilter(settings.ratingFilter())
{
    connect(&m_ratings, &RatingsController::marksSet, this, &LibraryController::refilterForMarks);
    connect(&m_ratings, &RatingsController::sidecarRatingsRead, this, &LibraryController::showSidecarRatings);
    // A stack opening or closing changes which frames show, so the grid is refolded without
    // scrolling.
    connect(&m_culling, &CullingController::stacksChanged, this, [this] { rebuild(BrowsingContext::Reveal::unchanged); });
    connect(&m_culling, &CullingController::measuresChanged, this, &LibraryController::followMeasures);
    connect(this, &LibraryController::stateChanged, this, &LibraryController::updateCommands);
    // Search text is applied 150 ms after the last edit, using the text searchEdited saved in
    // m_pendingSearch.
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(150);
    connect(&m_searchDebounce, &QTimer::timeout, this, [this] { applySearch(m_pendingSearch); });
    // The watcher's callback holds a QPointer, so a change reported after this controller is
    // destroyed does nothing.
    m_watcher.onChange = [self = QPointer(this)] {
        if (self && self->m_currentDirectory)
            self->load(*self->m_currentDirectory, Origin::watcher);
    };
}

LibraryController::~LibraryController() = default;

// Bumping the generation makes pending load results fail their check and drop. Background sidecar
// and detail reads see themselves cancelled.
void LibraryController::stopBackgroundWork() { ++m_loadGeneration; }

void LibraryController::connectCommands(CommandActions& actions)
{
    m_actions = &actions;
    connect(actions.refresh, &QAction::triggered, this, &LibraryController::refresh);
    connect(actions.openParent, &QAction::triggered, this, &LibraryController::openParentFolder);
    connect(actions.recursiveScan, &QAction::triggered, this, &LibraryController::toggleRecursiveScan);
    connect(actions.mergePairs, &QAction::triggered, this, &LibraryController::toggleMergePairs);
    connect(actions.onlyRated, &QAction::triggered, this, &LibraryController::toggleOnlyRated);
    // Each filter item switches its choice; the filter value keeps the choices consistent.
    const auto filterItem = [this](QAction* action, auto change) {
        connect(action, &QAction::triggered, this, [this, change](bool checked) {
            RatingFilter filter = m_ratingFilter;
            change(filter, checked);
            setRatingFilter(filter);
        });
    };
    // minimumStars[0] to [4] stand for 1 to 5 stars. Unchecking any of them sets the minimum back
    // to 0.
    for (int stars = 1; stars <= 5; ++stars)
        filterItem(actions.minimumStars[stars - 1],
                   [stars](RatingFilter& filter, bool on) { filter.setMinimumStars(on ? stars : 0); });
    filterItem(actions.unratedOnly, [](RatingFilter& filter, bool on) { filter.setUnratedOnly(on); });
    filterItem(actions.rejectedOnly, [](RatingFilter& filter, bool on) { filter.setRejectedOnly(on); });
    filterItem(actions.hideRejected, [](RatingFilter& filter, bool on) { filter.setHideRejected(on); });
    filterItem(actions.blurryOnly, [](RatingFilter& filter, bool on) { filter.setBlurryOnly(on); });
    filterItem(actions.bestOnly, [](RatingFilter& filter, bool on) { filter.setBestOnly(on); });
    filterItem(actions.burstsOnly, [](RatingFilter& filter, bool on) { filter.setBurstsOnly(on); });
    // Label items are indexed by ColourLabel value: item i switches ColourLabel(i).
    for (int value = 0; value < int(actions.labelFilter.size()); ++value) {
        const ColourLabel label = ColourLabel(value);
        filterItem(actions.labelFilter[value], [label](RatingFilter& filter, bool on) { filter.setLabelChecked(label, on); });
    }
    connect(actions.sortByName, &QAction::triggered, this, [this] { pickSortKey(SortKey::name); });
    connect(actions.sortByDate, &QAction::triggered, this, [this] { pickSortKey(SortKey::date); });
    connect(actions.sortByCaptureDate, &QAction::triggered, this, [this] { pickSortKey(SortKey::captureDate); });
    connect(actions.sortByFocus, &QAction::triggered, this, [this] { pickSortKey(SortKey::focus); });
    updateCommands();
}

void LibraryController::updateCommands()
{
    // Before connectCommands there are no actions, and state changes only update the members.
    if (!m_actions)
        return;
    m_actions->refresh->setEnabled(m_currentDirectory.has_value());
    m_actions->openParent->setEnabled(parentFolder().has_value());
    m_actions->recursiveScan->setChecked(m_recursiveScan);
    m_actions->mergePairs->setChecked(m_mergePairs);
    m_actions->onlyRated->setChecked(onlyRated());
    for (int stars = 1; stars <= 5; ++stars)
        m_actions->minimumStars[stars - 1]->setChecked(m_ratingFilter.minimumStars() == stars);
    m_actions->unratedOnly->setChecked(m_ratingFilter.unratedOnly());
    m_actions->rejectedOnly->setChecked(m_ratingFilter.rejectedOnly());
    m_actions->hideRejected->setChecked(m_ratingFilter.hidesRejected());
    m_actions->blurryOnly->setChecked(m_ratingFilter.blurryOnly());
    m_actions->bestOnly->setChecked(m_ratingFilter.bestOnly());
    m_actions->burstsOnly->setChecked(m_ratingFilter.burstsOnly());
    for (int value = 0; value < int(m_actions->labelFilter.size()); ++value)
        m_actions->labelFilter[value]->setChecked(m_ratingFilter.isLabelChecked(ColourLabel(value)));
    // Only the current key's item is checked. When the sort is descending, its title gets the
    // descending suffix; the others show the plain title.
    const auto sortItem = [this](QAction* action, SortKey key, const QString& title) {
        const bool current = key == m_sortKey;
        action->setChecked(current);
        action->setText(current && !m_sortAscending ? title + QStringLiteral("（降序）") : title);
    };
    sortItem(m_actions->sortByName, SortKey::name, QStringLiteral("按名称"));
    sortItem(m_actions->sortByDate, SortKey::date, QStringLiteral("按日期"));
    sortItem(m_actions->sortByCaptureDate, SortKey::captureDate, QStringLiteral("按拍摄日期"));
    sortItem(m_actions->sortByFocus, SortKey::focus, QStringLiteral("按清晰度"));
}

void LibraryController::load(QString url, Origin origin)
{
    // Paths are compared canonically, so two spellings of the open folder count as a reload. A
    // reload keeps selection and scroll and leaves the recent list alone.
    const bool sameFolder = m_currentDirectory && FilePath::canonical(url) == FilePath::canonical(*m_currentDirectory);
    // The old folder is kept so that a failed scan can restore it in apply().
    std::optional<QString> previous = std::exchange(m_currentDirectory, url);
    // Each load takes a new generation, and only a result whose generation is still current on the
    // main thread is applied. Example: load A takes 5, then load B takes 6; A's result arrives,
    // finds 5 ≠ 6 and is dropped.
    const quint64 generation = ++m_loadGeneration;
    // Watches the folder at once; apply() replaces this with the directories the scan found.
    m_watcher.watch({url});
    if (!sameFolder)
        noteRecentDirectory(url);
    emit loadStarted(url, origin);

    // Sort and scan settings are copied so the task sees the values of this load, even if the user
    // changes them meanwhile.
    const bool recursive = m_recursiveScan;
    const SortKey key = m_sortKey;
    const bool ascending = m_sortAscending;
    // With a filter on ratings or labels, the rebuild asks every item for its
    // marks: read the sidecars here rather than on the main thread. The store
    // outlives this task (the owner waits for the queue before it goes).
    RatingStore* sidecarReader = m_ratingFilter.isActive() ? &m_ratings.ratingStore() : nullptr;
    RatingStore* marks = &m_ratings.ratingStore();
    QPointer<LibraryController> self(this);
    // `known` is the task's own copy of the detail cache. Only the readings made here travel back,
    // in outcome->details.
    m_workQueue.async([=, known = m_details]() mutable {
        auto outcome = std::make_shared<LoadOutcome>();
        try {
            DirectoryScanner::ScanResult scan = DirectoryScanner::scan(url, recursive);
            // The grid shows sorted by capture date from the start.
            if (key == SortKey::captureDate) {
                // The stop predicate always answers false, so this read runs to the end; a stale
                // result is dropped only when posted.
                outcome->details = FileDetails::read(known.unread(scan.items), *marks, nullptr, [] { return false; });
                known.insert(outcome->details);
                scan.items = known.withCaptureDates(std::move(scan.items));
            }
            ItemSorter::sort(scan.items, key, ascending);
            if (sidecarReader) {
                // The cache is emptied first so that sidecars changed on disk are read afresh
                // rather than served from memory.
                sidecarReader->clearSidecarCache();
                sidecarReader->preloadSidecarRatings(urlsOf(scan.items), [] { return false; });
                outcome->sidecarsRead = true;
            }
            outcome->result = std::move(scan);
        } catch (const std::system_error& error) {
            // Only std::system_error becomes an error description; apply() then keeps the previous
            // folder.
            outcome->result = SystemErrors::description(error.code().value());
        }
        MainThread::post([=] {
            // The result applies only if the controller still exists and no later load or
            // stopBackgroundWork moved the generation.
            if (self && generation == self->m_loadGeneration) {
                self->m_appliedGeneration = generation;
                self->apply(url, previous, sameFolder, outcome);
            }
        });
    });
}

void LibraryController::apply(const QString& url, std::optional<QString> previous, bool sameFolder,
                              std::shared_ptr<LoadOutcome> outcome)
{
    if (const QString* error = std::get_if<QString>(&outcome->result)) {
        // The previous folder stays shown; the footer names the one that failed.
        m_scanError = *error;
        m_scanErrorFolder = folderName(url);
        m_currentDirectory = previous;
        // Restores the previous watch: the directories of its last scan, or the folder alone if
        // none were recorded.
        if (previous)
            m_watcher.watch(m_watchDirectories.isEmpty() ? QStringList{*previous} : m_watchDirectories);
        else
            m_watcher.stop();
    } else {
        DirectoryScanner::ScanResult& scan = std::get<DirectoryScanner::ScanResult>(outcome->result);
        m_scanError.reset();
        m_scanErrorFolder.reset();
        m_items = std::move(scan.items);
        m_details.insert(outcome->details);
        // Readings for files that left the folder are discarded, so the cache tracks m_items.
        m_details.keepOnly(m_items);
        // regroup() must come before rebuild(), which filters m_shots, not m_items.
        regroup();
        m_watchDirectories = std::move(scan.directories); // just the folder in a flat scan
        m_watcher.watch(m_watchDirectories);
        // When the load read no sidecars, because no rating filter was on, they are read in the
        // background after the grid is shown.
        if (!outcome->sidecarsRead) {
            m_ratings.ratingStore().clearSidecarCache(); // sidecars edited by other programs are read again
            readSidecarsInBackground();
        }
        // Another folder starts unselected at its top; the same one keeps its place.
        if (!sameFolder)
            m_context.setSelection({}, std::nullopt);
        rebuild(sameFolder ? BrowsingContext::Reveal::unchanged : BrowsingContext::Reveal::top);
        m_settings.setLastDirectory(url);
        // Under a capture-date sort the load already read details, so only items still missing
        // from the cache are read here.
        readDetails();
    }
    // Runs on both branches; after a failure it names the restored folder or none.
    m_context.setFolder(m_currentDirectory); // after a failed load, the folder still shown
    emit stateChanged();
}

void LibraryController::readSidecarsInBackground()
{
    // The cells on screen ask for their ratings at once; the other items' sidecars
    // are read here, so scrolling and the only-rated switch find them in memory
    // instead of on disk. A newer load makes the rest pointless.
    RatingStore* store = &m_ratings.ratingStore();
    // The task compares the live generation with the one taken here. Any newer load or
    // stopBackgroundWork stops the preload.
    const std::atomic<quint64>* currentLoad = &m_loadGeneration;
    const quint64 generation = m_loadGeneration;
    m_workQueue.async([store, currentLoad, generation, urls = urlsOf(m_items)] {
        store->preloadSidecarRatings(urls, [&] { return currentLoad->load(std::memory_order_relaxed) != generation; });
    });
}

void LibraryController::refresh()
{
    if (m_currentDirectory)
        load(*m_currentDirectory);
}

std::optional<QString> LibraryController::parentFolder() const
{
    if (!m_currentDirectory)
        return std::nullopt;
    // The root folder has no parent, so openParent is disabled there.
    const QString folder = FilePath::absolute(*m_currentDirectory);
    if (folder == QLatin1String("/"))
        return std::nullopt;
    return FilePath::folderOf(folder);
}

void LibraryController::openParentFolder()
{
    if (const std::optional<QString> parent = parentFolder())
        load(*parent);
}

void LibraryController::toggleRecursiveScan()
{
    m_recursiveScan = !m_recursiveScan;
    m_settings.setRecursiveScan(m_recursiveScan);
    emit stateChanged();
    // Recursion only changes through a rescan; refresh does nothing while no folder is open.
    refresh();
}

void LibraryController::toggleMergePairs()
{
    m_mergePairs = !m_mergePairs;
    m_settings.setMergePairs(m_mergePairs);
    // Merging needs no rescan: the shots are regrouped and the grid keeps the selection in view.
    regroup();
    rebuild(BrowsingContext::Reveal::selection);
    emit stateChanged();
}

void LibraryController::noteRecentDirectory(const QString& url)
{
    QStringList recent = m_settings.recentDirectories();
    // Moves a revisited folder to the front without duplicates. For example, visiting B with [A,
    // B, C] gives [B, A, C], then the list is cut to recentLimit.
    recent.removeAll(url);
    recent.prepend(url);
    m_settings.setRecentDirectories(recent.mid(0, recentLimit));
}

QString LibraryController::folderName(const QString& path)
{
    return FilePath::displayName(FilePath::fileNameOf(FilePath::absolute(path)));
}

void LibraryController::regroup()
{
    // With merging off, each item is its own shot.
    m_shots = m_mergePairs ? ShotGrouper::group(m_items) : m_items;
    m_culling.setShots(m_shots, m_details);
}

void LibraryController::rebuild(BrowsingContext::Reveal reveal)
{
    // A format filter that matches nothing in this folder is dropped and saved as none.
    resolveActiveFilter();
    QList<ImageItem> visible = ItemSorter::filtered(m_shots, m_activeFilter);
    // A closed stack is its best frame: filters judge that one, and a frame
    // it hides is selected through it.
    m_culling.foldStacks(visible);
    // Each selected URL is mapped to the frame shown for it. A selected frame inside a closed
    // stack becomes the stack's shown frame; duplicates collapse in the set.
    QSet<QString> selection;
    for (const QString& url : m_context.selection())
        selection.insert(m_culling.shownFor(url));
    const std::optional<QString>& current = m_context.currentItem();
    m_context.setSelection(std::move(selection), current ? std::optional(m_culling.shownFor(*current)) : std::nullopt);
    // A shot passes or fails by the marks it shows, not by one of its files'.
    RatingStore& store = m_ratings.ratingStore();
    // With a culling-dependent filter, an item must pass both on its rating and label and on its
    // culling marks.
    if (m_ratingFilter.isActive()) {
        visible.removeIf([&](const ImageItem& item) {
            const ShotMarks marks = ShotMarks::of(store, item);
            return !m_ratingFilter.matches(marks.rating, marks.label)
                   || (m_ratingFilter.dependsOnCulling() && !m_ratingFilter.matches(m_culling.marksOf(item)));
        });
    }
    if (!m_searchQuery.isEmpty()) {
        const LibrarySearch search(m_searchQuery);
        visible.removeIf([&](const ImageItem& item) {
            // Each lookup ignores the URL it is given and answers for the whole item, so searches
            // on rating or label see the shot's marks.
            const LibrarySearch::MarkLookup marks{[&](const QString&) { return ShotMarks::of(store, item).rating; },
                                                  [&](const QString&) { return ShotMarks::of(store, item).label; },
                                                  [&](const QString&) { return m_culling.marksOf(item); }};
            return !search.matches(item, marks);
        });
    }
    // One clock reading serves both the titles and m_sectionsTitledOn, so retitleDaySections can
    // tell when the date moves.
    const QDateTime now = clock();
    GridIndexMap sections{DateGrouper::group(visible, sortsByDay(), QTimeZone::systemTimeZone(), now)};
    m_sectionsTitledOn = now.date();
    m_context.setVisibleItems(std::move(visible), std::move(sections), reveal);
}

void LibraryController::retitleDaySections()
{
    // Only day sections carry titles relative to today; nothing changes until the date differs
    // from the last titling.
    if (!sortsByDay() || m_context.visibleItems().isEmpty())
        return;
    const QDateTime now = clock();
    if (m_sectionsTitledOn == now.date())
        return;
    // Re-title "今天" and "昨天" only; items, selection and scroll position stay.
    GridIndexMap sections{DateGrouper::group(m_context.visibleItems(), true, QTimeZone::systemTimeZone(), now)};
    m_sectionsTitledOn = now.date();
    m_context.setVisibleItems(m_context.visibleItems(), std::move(sections), BrowsingContext::Reveal::unchanged);
}

void LibraryController::resolveActiveFilter()
{
    if (!m_activeFilter)
        return;
    // Compares each item's lower-cased extension with the stored filter.
    const bool matchesSome = std::any_of(m_items.begin(), m_items.end(), [this](const ImageItem& item) {
        return ImageItem::lowerCasedExtension(item.url) == *m_activeFilter;
    });
    if (!matchesSome) {
        m_activeFilter.reset();
        m_settings.setActiveFilter(std::nullopt);
    }
}

// True when a rating or label change can change which items pass: an active rating filter, or a
// search on ratings or labels.
bool LibraryController::dependsOnMarks() const
{
    if (m_ratingFilter.isActive())
        return true;
    const LibrarySearch search(m_searchQuery);
    return search.dependsOnRatings() || search.dependsOnLabels();
}

void LibraryController::followMeasures()
{
    // Under a focus sort new measures change the order itself; sortNow() also regroups and
    // rebuilds.
    if (m_sortKey == SortKey::focus) {
        sortNow();
        return;
    }
    // Otherwise, only a filter or search that reads culling marks needs a rebuild.
    if (m_ratingFilter.dependsOnCulling() || LibrarySearch(m_searchQuery).dependsOnCulling())
        rebuild(BrowsingContext::Reveal::unchanged);
}

void LibraryController::refilterForMarks()
{
    // Items may join or leave the grid: the visible items are recomputed once;
    // the selection follows its files and the grid stays where it was scrolled to.
    if (dependsOnMarks())
        rebuild(BrowsingContext::Reveal::unchanged);
}

void LibraryController::showSidecarRatings()
{
    // Marks only shown repaint; ones that filter rebuild, without moving the
    // grid: the user may be looking elsewhere.
    if (dependsOnMarks())
        rebuild(BrowsingContext::Reveal::unchanged);
    else
        m_context.noteRatingsChanged(urlsOf(m_context.visibleItems()));
}

void LibraryController::setFormatFilter(const std::optional<QString>& extension)
{
    m_activeFilter = extension;
    m_settings.setActiveFilter(m_activeFilter);
    rebuild(BrowsingContext::Reveal::selection);
    emit stateChanged();
}

void LibraryController::toggleOnlyRated()
{
    RatingFilter filter = m_ratingFilter;
    // Sets the minimum to 0 when onlyRated() holds, else to 1; the filter's other choices stay.
    filter.setMinimumStars(onlyRated() ? 0 : 1);
    setRatingFilter(filter);
}

void LibraryController::setRatingFilter(const RatingFilter& filter)
{
    m_ratingFilter = filter;
    m_settings.setRatingFilter(filter);
    rebuild(BrowsingContext::Reveal::selection);
    emit stateChanged();
}

void LibraryController::searchEdited(const QString& text)
{
    // Each keystroke restarts the pause; clearing the field applies at once.
    m_searchDebounce.stop();
    // Clearing skips the pause, so the full grid returns at once.
    if (text.isEmpty()) {
        applySearch(text);
        return;
    }
    m_pendingSearch = text;
    m_searchDebounce.start();
}

void LibraryController::searchDone()
{
    // Finishing the edit applies pending text at once. If the timer already fired, there is
    // nothing to do.
    if (m_searchDebounce.isActive()) {
        m_searchDebounce.stop();
        applySearch(m_pendingSearch);
    }
}

void LibraryController::applySearch(const QString& text)
{
    const QString query = text.trimmed();
    // The query is trimmed before comparing, so adding a trailing space causes no rebuild.
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    rebuild(BrowsingContext::Reveal::selection);
    emit stateChanged();
}

void LibraryController::pickSortKey(SortKey key)
{
    // Picking the current key twice flips the direction; a new key starts ascending.
    if (key == m_sortKey) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortKey = key;
        m_sortAscending = true;
    }
    resort();
}

void LibraryController::resort()
{
    m_settings.setSortKey(m_sortKey);
    m_settings.setSortAscending(m_sortAscending);
    emit stateChanged();
    // True when any item still lacks a resolved capture date. readDetails() then reads them and
    // detailsRead() sorts.
    const bool needsDates = m_sortKey == SortKey::captureDate
        && std::any_of(m_items.begin(), m_items.end(), [](const ImageItem& item) { return !item.captureDateResolved; });
    if (needsDates) {
        readDetails(); // the grid keeps its order until the dates are in
        return;
    }
    sortNow();
}

void LibraryController::sortNow()
{
    // The focus key comes from culling measures; items without measures pass nullopt to
    // ItemSorter.
    ItemSorter::sort(m_items, m_sortKey, m_sortAscending, [this](const QString& url) -> std::optional<float> {
        const std::optional<ImageMeasures> measures = m_culling.measuresOf(url);
        return measures ? std::optional(measures->focus) : std::nullopt;
    });
    regroup();
    rebuild(BrowsingContext::Reveal::selection);
}

void LibraryController::readDetails()
{
    const QList<ImageItem> unread = m_details.unread(m_items);
    if (unread.isEmpty()) {
        detailsRead();
        return;
    }
    // Under a capture-date sort the grid waits for them: all cores. Otherwise
    // they share the decoders with the thumbnails on screen.
    QThreadPool* pool = m_sortKey == SortKey::captureDate ? nullptr : &FileDetails::sparingPool();
    QPointer<LibraryController> self(this);
    RatingStore* marks = &m_ratings.ratingStore();
    // A newer load makes the rest pointless.
    const std::atomic<quint64>* currentLoad = &m_loadGeneration;
    const quint64 load = m_loadGeneration;
    m_workQueue.async([=] {
        // A newer load stops the reading through the predicate.
        FileDetails::Readings readings = FileDetails::read(unread, *marks, pool, [=] { return currentLoad->load() != load; });
        // Each reading belongs to a file version: still true after a reload.
        MainThread::post([=] {
            // Unlike a load result, these readings are stored even after a newer load, because
            // each belongs to one file version.
            if (!self)
                return;
            self->m_details.insert(readings);
            self->detailsRead();
        });
    });
}

void LibraryController::detailsRead()
{
    // Capture times and camera bodies make the bursts: the sort groups the
    // shots again, else they are handed over as they are.
    QList<ImageItem> dated = m_details.withCaptureDates(m_items);
    // Re-sorts only under a capture-date sort whose dates changed; sortNow() regroups and
    // rebuilds.
    if (m_sortKey == SortKey::captureDate && dated != m_items) {
        m_items = std::move(dated);
        sortNow();
    } else if (m_culling.setShots(m_shots, m_details)) {
        rebuild(BrowsingContext::Reveal::unchanged);
    }
}

void LibraryController::removeItems(const QSet<QString>& urls)
{
    // The selection is cleared because it may name removed files.
    m_items.removeIf([&urls](const ImageItem& item) { return urls.contains(item.url); });
    regroup();
    m_context.setSelection({}, std::nullopt);
    rebuild(BrowsingContext::Reveal::unchanged);
    emit stateChanged();
}

void LibraryController::addItems(const QList<ImageItem>& items)
{
    // A reload since may have found some of them already.
    const QList<QString> present = urlsOf(m_items);
    QSet<QString> known(present.begin(), present.end());
    QSet<QString> back;
    std::optional<QString> first;
    for (const ImageItem& item : items) {
        // Sidecars come back beside their images, not into the grid.
        if (!ImageItem::isSupportedImage(item.url) || !m_watchDirectories.contains(FilePath::folderOf(item.url)))
            continue;
        if (!known.contains(item.url)) {
            m_items.append(item);
            known.insert(item.url);
        }
        // Items already present are still selected, and the first qualifying one becomes current.
        back.insert(item.url);
        if (!first)
            first = item.url;
    }
    // Nothing qualified, so the grid and selection are left unchanged.
    if (back.isEmpty())
        return;
    regroup();
    m_context.setSelection(back, first);
    // resort() persists the sort, waits for capture dates if needed, and rebuilds with the new
    // selection in view.
    resort();
}

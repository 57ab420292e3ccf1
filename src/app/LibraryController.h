#pragma once

#include "FileDetails.h"

#include "folders/DirectoryWatcher.h"
#include "library/BrowsingContext.h"
#include "library/ImageItem.h"
#include "library/RatingFilter.h"
#include "library/SortKey.h"
#include "platform/WorkQueue.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CommandActions;
class CullingController;
class RatingsController;
class Settings;

// The open folder and what of it is shown: loading (a scan off the main
// thread, the watcher's reloads), the format filter, the only-rated switch,
// the search and the sort, down to the visible items and their day sections,
// which it hands to the browsing context. Main thread only.
class LibraryController : public QObject {
    Q_OBJECT

public:
    LibraryController(BrowsingContext& context, RatingsController& ratings, CullingController& culling,
                      Settings& settings, WorkQueue& workQueue, QObject* parent = nullptr);
    ~LibraryController() override;

    // Takes over the folder commands (refresh, the way up, sort, subfolders,
    // the rating and label filter) and keeps their checked, enabled and title states.
    void connectCommands(CommandActions& actions);

    // Who asked for a load: the user (the keys then go to the grid) or the
    // watcher (they stay where they are: the user may be typing a search).
    enum class Origin { user, watcher };
    // By value: callers pass this controller's own fields.
    void load(QString url, Origin origin = Origin::user);
    void refresh();
    // "上一级": the folder that holds the open one; none without one or at the root.
    std::optional<QString> parentFolder() const;
    void openParentFolder();
    void toggleRecursiveScan();
    // "合并 RAW+JPEG": shots as one cell, or every file its own.
    void toggleMergePairs();
    // "仅显示已评分": a minimum of one star, or none.
    void toggleOnlyRated();
    void setRatingFilter(const RatingFilter& filter);
    // The format filter: a lower-cased extension, or all formats.
    void setFormatFilter(const std::optional<QString>& extension);
    // Typing waits for a pause; an empty text and searchDone() apply at once.
    void searchEdited(const QString& text);
    void searchDone();
    void applySearch(const QString& text);
    // The same key again reverses the order.
    void pickSortKey(SortKey key);
    // The files went to the Trash: they leave the folder's items.
    void removeItems(const QSet<QString>& urls);
    // The files came back from the Trash: those of the open folder (or of its
    // subfolders in a recursive scan) join its items again, selected.
    void addItems(const QList<ImageItem>& items);
    // The day changed since the sections were titled: "今天" and "昨天" move on.
    void retitleDaySections();

    const QList<ImageItem>& items() const { return m_items; }
    const std::optional<QString>& currentDirectory() const { return m_currentDirectory; }
    const std::optional<QString>& scanError() const { return m_scanError; }
    // The folder the failed load was for.
    const std::optional<QString>& scanErrorFolder() const { return m_scanErrorFolder; }
    const std::optional<QString>& activeFilter() const { return m_activeFilter; }
    const QString& searchQuery() const { return m_searchQuery; }
    SortKey sortKey() const { return m_sortKey; }
    bool sortAscending() const { return m_sortAscending; }
    bool sortsByDay() const { return m_sortKey == SortKey::date || m_sortKey == SortKey::captureDate; }
    bool recursiveScan() const { return m_recursiveScan; }
    bool mergesPairs() const { return m_mergePairs; }
    const RatingFilter& ratingFilter() const { return m_ratingFilter; }
    bool onlyRated() const { return m_ratingFilter.minimumStars() == 1; }
    // A folder load has started and its result is not on screen yet.
    bool isLoading() const { return m_appliedGeneration != m_loadGeneration; }
    // How many folder loads have started.
    quint64 loadGeneration() const { return m_loadGeneration; }
    // Blocks until the scans and the reads of file details queued so far have run (tests, shutdown).
    void waitForBackgroundWork() { m_workQueue.waitForDone(); }
    // The sidecar read-ahead and the reads of file details stop after the file or batch under way.
    void stopBackgroundWork();

    // A folder's name for the title and the footer, bytes that are not UTF-8 marked.
    static QString folderName(const QString& path);

    // The present moment in local time; day sections are titled against it.
    std::function<QDateTime()> clock = &QDateTime::currentDateTime;

signals:
    // A load of `url` began; what shows the old folder's files lets go of them.
    void loadStarted(const QString& url, LibraryController::Origin origin);
    // The filter, search, sort, subfolder or only-rated state, the scan error
    // or the folder's items changed.
    void stateChanged();

private:
    struct LoadOutcome;
    void apply(const QString& url, std::optional<QString> previous, bool sameFolder,
               std::shared_ptr<LoadOutcome> outcome);
    void noteRecentDirectory(const QString& url);
    void readSidecarsInBackground();
    void resolveActiveFilter();
    // The folder's items as shots, again after they or the merge option change:
    // a rebuild (a filter, a mark a filter depends on) does not group again.
    // The culling help measures the shots and groups their bursts.
    void regroup();
    // Recomputes the visible items and hands them to the context.
    void rebuild(BrowsingContext::Reveal reveal);
    // Whether the visible items depend on the images' ratings or labels.
    bool dependsOnMarks() const;
    void refilterForMarks();
    void showSidecarRatings();
    // New measures: a focus sort sorts again, a filter or search on culling marks refilters.
    void followMeasures();
    void resort();
    void sortNow();
    // Reads the details of the files not read yet in the background: their
    // marks show when they come, and a capture-date sort sorts by their dates.
    void readDetails();
    void detailsRead();
    void updateCommands();

    BrowsingContext& m_context;
    RatingsController& m_ratings;
    CullingController& m_culling;
    Settings& m_settings;
    WorkQueue& m_workQueue;
    CommandActions* m_actions = nullptr;

    QList<ImageItem> m_items;
    QList<ImageItem> m_shots; // m_items, a RAW and its JPEG as one item when merging
    std::optional<QString> m_currentDirectory;
    std::optional<QString> m_scanError;
    std::optional<QString> m_scanErrorFolder;
    SortKey m_sortKey;
    bool m_sortAscending;
    std::optional<QString> m_activeFilter;
    bool m_recursiveScan;
    bool m_mergePairs;
    RatingFilter m_ratingFilter;
    QString m_searchQuery;
    QString m_pendingSearch;
    QTimer m_searchDebounce;
    std::optional<QDate> m_sectionsTitledOn;
    std::atomic<quint64> m_loadGeneration = 0; // also read by background sidecar reading
    quint64 m_appliedGeneration = 0;
    FileDetails m_details;
    DirectoryWatcher m_watcher; // reloads the current folder when other programs change it
    QStringList m_watchDirectories; // the current folder, and its subfolders in a recursive scan
};

#pragma once

#include "LongJob.h"
#include "RatingsController.h"

#include "grid/GridDataSource.h"

#include "folders/DirectoryWatcher.h"
#include "library/BrowsingContext.h"
#include "library/DateGrouper.h"
#include "library/GridIndexMap.h"
#include "library/ImageItem.h"
#include "library/SortKey.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QSlider;
class QSplitter;
class QToolButton;
class QWidget;
class BrowserPanes;
class CommandActions;
class CompareController;
class ExportController;
class InspectorController;
class TrashController;
class UpdateController;
class FolderSidebarController;
class MainMenuBar;
class MainWindow;
class SearchField;
class RatingStore;
class SegmentedControl;
class GridCollectionView;
class PreviewModel;

// The application controller: owns the browsing state and the window, and turns
// every user command into changes of both. Main thread only.
class AppDelegate : public QObject, public GridDataSource {
    Q_OBJECT

public:
    enum class TerminateReply { now, later };

    static constexpr std::array<int, 5> bucketSizes = {96, 128, 176, 256, 352};

    AppDelegate();
    ~AppDelegate() override;

    // Lifecycle
    void applicationDidFinishLaunching(const QStringList& arguments);
    void applicationDidBecomeActive();
    TerminateReply applicationShouldTerminate();
    void continueTerminationIfDone();
    // Files and folders handed to the running application.
    void application(const QStringList& paths);

    // Folder loading
    // The user's ways of opening a folder give the keyboard to the grid; the
    // watcher's reloads leave it where it is (the user may be typing a search).
    enum class KeyboardFocus { toGrid, stays };
    // By value: callers pass fields of this controller (refresh passes the current folder).
    void loadDirectory(QString url, KeyboardFocus focus = KeyboardFocus::toGrid);
    void refreshDirectory();
    void toggleRecursiveScan();
    void openFolderPanel();
    void clearRecentDirectories();
    void reapplySelection(const QSet<QString>& urls);

    // Visible items
    void rebuildVisibleItems();
    void reloadFilterPopup();
    void resolveActiveFilter();
    void filterChanged(int index);
    void toggleOnlyRated();
    void searchTextChanged(const QString& text);
    void applySearch(const QString& text);
    // Return, Escape or Tab in the search field: the search applies now and the grid has the keys again.
    void searchFieldDone();
    void sortSegmentChanged(int segment);
    void sortByName();
    void sortByDate();
    void sortByCaptureDate();
    void resort();
    void applySort(const std::optional<QSet<QString>>& selectedURLs = std::nullopt);
    void enrichCaptureDates();

    // Commands (AppDelegateCommands.cpp). The window's actions trigger these;
    // validateCommands() sets every action's enabled, checked and title state
    // from the current state and runs whenever that state changes.
    CommandActions* commandActions() const { return m_actions; }
    MainMenuBar* menuBar() const { return m_menuBar; }
    void validateCommands();
    void showAbout();
    void cleanThumbnailCache();
    void toggleSidebar();
    // "上一级": opens the folder that holds the open one.
    void openParentFolder();
    // That folder; none without an open folder or at the file system's root.
    std::optional<QString> parentFolder() const;

    // File operations (AppDelegateFileOps.cpp): copy out, move to the Trash.
    // Each does nothing while a long job runs.
    void exportSelection();
    void deleteSelection();
    // Takes the trashed files out of the browsing state and reports failures.
    void handleTrashFinished(const QStringList& trashed, qsizetype failed, qsizetype total);

    // Inspection (AppDelegateInspection.cpp): the compare window and the
    // file-information panel, both made on first use.
    void toggleCompare();
    void toggleInspector();
    // The first selected image, else the first shown one.
    std::optional<QString> inspectorTargetURL() const;
    CompareController& compareController();
    InspectorController& inspectorController();
    bool isCompareVisible() const;
    // Closes the compare window when it shows any of `urls` (they went to the Trash).
    void closeCompareShowing(const QSet<QString>& urls);
    bool isInspectorVisible() const;

    // Self-update (AppDelegateUpdate.cpp): the daily check after start-up and the menu's.
    void scheduleAutoUpdateCheck();
    void checkForUpdates();
    UpdateController& updateController();
    static constexpr int autoUpdateCheckDelayMs = 2500;

    // Status texts
    void updateFooter();
    QString emptyStateText() const;
    QString windowTitle() const;

    // The long jobs (export, trash, update) the quit guard waits for.
    void addLongJob(LongJob* job);
    bool isBusy() const;

    // The ratings controller's store, for the views and the tests.
    RatingStore& ratingStore() { return m_ratings.ratingStore(); }

    // State, read by the views, the menus and the tests.
    QWidget* window() const;
    const QList<ImageItem>& items() const { return m_items; }
    const QList<ImageItem>& visibleItems() const { return m_context.visibleItems(); }
    // What is browsed, for what listens to its changes.
    const BrowsingContext& context() const { return m_context; }
    const QList<DateGrouper::Group>& groups() const { return m_groups; }
    const GridIndexMap& indexMap() const { return m_indexMap; }
    const std::optional<QString>& currentDirectory() const { return m_currentDirectory; }
    const std::optional<QString>& scanError() const { return m_scanError; }
    const std::optional<QString>& activeFilter() const { return m_activeFilter; }
    const QString& searchQuery() const { return m_searchQuery; }
    SortKey sortKey() const { return m_sortKey; }
    bool sortAscending() const { return m_sortAscending; }
    bool recursiveScan() const { return m_recursiveScan; }
    bool onlyRated() const { return m_onlyRated; }
    bool sidebarVisible() const { return m_sidebarVisible; }
    bool isTerminating() const { return m_isTerminating; }
    QStringList recentDirectories() const;
    // Blocks until the work queue has run everything queued (tests, shutdown).
    void waitForBackgroundWork() { m_workQueue.waitForDone(); }
    // A folder load has started and its result is not on screen yet.
    bool isLoading() const { return m_appliedGeneration != m_loadGeneration; }
    // How many folder loads have started.
    quint64 loadGeneration() const { return m_loadGeneration; }
    QString footerText() const;
    SelectionNavigator selectionNavigator;

    // ---- Grid: data source, selection commands and thumbnail size
    //      (AppDelegateCollection.cpp, AppDelegateSelection.cpp) ----
    enum class PinchState { began, changed, ended, other };

    qsizetype numberOfSections() const override;
    qsizetype numberOfItems(qsizetype section) const override;
    QString headerTitle(qsizetype section) const override;
    int headerHeight(qsizetype section) const override;
    void configureCell(ImageCell& cell, const GridIndexPath& path) override;
    void prefetch(const QList<GridIndexPath>& paths) override;
    QMimeData* dragData(const QList<GridIndexPath>& paths) override;

    void selectionDidChangeExternally();
    QList<ImageItem> selectedItems() const;
    std::optional<qsizetype> currentFlatSelection() const;
    void moveSelection(int delta, bool extending);
    void moveSelectionToEnd(bool toLast, bool extending);
    void selectAll();
    void revealInFinder();
    void copySelectedFiles();
    // Rates the selected images, as one undoable step.
    void applyRating(int rating);
    // One of the five sizes (0–4): the grid, the slider and the setting follow.
    void setThumbnailStep(int step);
    void zoomIn();
    void zoomOut();
    // `magnification` is the gesture's total since it began (0 = unchanged).
    void handlePinch(PinchState state, qreal magnification);
    int currentBucket() const;
    GridCollectionView* collectionView() const { return m_collectionView; }
    // ---- end of the grid block ----

    // Full-size preview (AppDelegatePreview.cpp): opens on the selected images, or
    // on all shown when none is, at the clicked one; closes when it is open.
    void togglePreview(std::optional<GridIndexPath> clickedIndexPath);
    void closePreview();
    bool isPreviewVisible() const;
    PreviewModel& previewModel() const { return *m_previewModel; }

    // The present moment in local time; day sections are titled against it.
    std::function<QDateTime()> clock = &QDateTime::currentDateTime;

    // Called with true when a deferred quit may go ahead, false when it was refused.
    std::function<void(bool)> replyToApplicationShouldTerminate;

private:
    // How long a confirmed quit waits for the jobs to stop, and then the
    // shutdown for the background work, before going on without them.
    static constexpr std::chrono::seconds quitGrace{2};
    // Answers the quit that waits for the jobs, once.
    void completeTermination();

    // Window (AppDelegateWindow.cpp)
    void buildWindow();
    void buildToolbar();
    void buildMenuBar();
    // Sidebar (AppDelegateSidebar.cpp): the folder tree in the sidebar pane.
    static constexpr int sidebarWidth = 220;
    void buildSidebar();

    // Grid access: selection by URL, reloading. The grid keeps the selection.
    QSet<QString> selectedURLs() const;
    qsizetype selectedCount() const;
    void selectIndexPaths(const QList<GridIndexPath>& paths);
    void reloadGrid();

    // Made on first use; the quit guard waits for them.
    ExportController& exportController();
    TrashController& trashController();

    // Loading (AppDelegateLoading.cpp)
    struct LoadOutcome;
    void applyLoad(const QString& url, std::optional<QString> previous, bool sameFolder, const QSet<QString>& selection,
                   std::shared_ptr<LoadOutcome> outcome);
    void noteRecentDirectory(const QString& url);
    void readSidecarsInBackground();
    // A folder's name for the title and the footer, bytes that are not UTF-8 marked.
    static QString folderName(const QString& path);
    void setWindowTitle();
    void setSortSegment();

    // `revealSelection`: scroll the selection into view, as after a sort, a search or a filter change.
    void refreshAfterChange(const QSet<QString>& selection, bool revealSelection = true);
    // Ratings on the grid (AppDelegate.cpp): ratings set by a command rebuild
    // the grid once when the shown items depend on them; ratings read from
    // sidecars in the background likewise, else they are only repainted.
    void refilterForRatings();
    void showSidecarRatings();
    // The cells, captions and rows that show these images' ratings repaint them.
    void showRatings(const QList<QString>& urls);
    // The grid's selection, as the context holds it for those who follow it.
    void noteSelection();
    // The footer and the information panel follow the selection.
    void showSelection();

    // Shows `url` with its rating in the information panel, when the panel is open.
    void updateInspector(const std::optional<QString>& url);
    // A folder load starts: the panel's file may be gone.
    void hideInspector();

    // Grid (AppDelegateCollection.cpp): builds the grid into the pane and wires its callbacks.
    void buildGrid();
    bool eventFilter(QObject* watched, QEvent* event) override;
    QList<qsizetype> selectedFlatIndexes() const;
    // Selects `focus` alone, or the range from the anchor to it when extending.
    void moveSelectionFocus(qsizetype focus, bool extending);
    void pickSortKey(SortKey key);

    // Preview (AppDelegatePreview.cpp)
    void wirePreview();
    // A cached thumbnail of `url` to show while the preview decodes the sharp image.
    void previewPlaceholder(const QString& url, std::function<void(const QImage&)> done);

    MainWindow* m_window = nullptr;
    CommandActions* m_actions = nullptr;
    MainMenuBar* m_menuBar = nullptr;
    BrowserPanes* m_panes = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QLabel* m_footerLabel = nullptr;
    SegmentedControl* m_sortSegment = nullptr;
    QSlider* m_sizeSlider = nullptr;
    QComboBox* m_filterPopup = nullptr;
    SearchField* m_searchField = nullptr;
    QSplitter* m_splitView = nullptr;
    QWidget* m_sidebarContainer = nullptr;
    FolderSidebarController* m_sidebarController = nullptr;
    QPointer<QToolButton> m_exportButton;
    GridCollectionView* m_collectionView = nullptr;
    bool m_pinchFired = false;
    int m_thumbStep = 0; // index into bucketSizes
    qreal m_pinchMagnification = 0;

    QList<ImageItem> m_items;
    std::optional<QString> m_currentDirectory;
    SortKey m_sortKey = SortKey::name;
    bool m_sortAscending = true;
    std::optional<QString> m_activeFilter;
    QString m_searchQuery;
    QTimer m_searchDebounce;
    QString m_pendingSearch;
    std::optional<QString> m_scanError;
    std::optional<QString> m_scanErrorFolder;
    BrowsingContext m_context;
    QList<DateGrouper::Group> m_groups;
    GridIndexMap m_indexMap;
    std::optional<QDate> m_groupsComputedDay;
    WorkQueue m_workQueue;
    std::atomic<quint64> m_loadGeneration = 0; // also read by background sidecar reading
    quint64 m_appliedGeneration = 0;
    bool m_uiReady = false;
    std::optional<QString> m_pendingDirectory;
    DirectoryWatcher m_watcher; // reloads the current folder when other programs change it
    QStringList m_watchDirectories; // the current folder, and its subfolders in a recursive scan
    RatingsController m_ratings{m_context};
    bool m_sidebarVisible = true;
    bool m_recursiveScan = false;
    bool m_onlyRated = false;
    bool m_isTerminating = false;
    bool m_terminateWaiting = false;
    quint64 m_sortGeneration = 0;
    QList<QPointer<LongJob>> m_longJobs;
    ExportController* m_exportController = nullptr;
    TrashController* m_trashController = nullptr;
    CompareController* m_compareController = nullptr;
    InspectorController* m_inspectorController = nullptr;
    UpdateController* m_updateController = nullptr;
    Settings m_settings;
    PreviewModel* m_previewModel = nullptr;
    // Thumbnail stamps of the images in the preview, for its stand-ins.
    QHash<QString, qint64> m_previewStamps;
};

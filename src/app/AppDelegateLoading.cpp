// Opening a folder: every way of choosing one ends in loadDirectory.
#include "AppDelegate.h"

#include "CaptureDates.h"
#include "MainWindow.h"
#include "grid/GridCollectionView.h"
#include "sidebar/FolderSidebarController.h"

#include "library/DirectoryScanner.h"
#include "library/ItemSorter.h"
#include "platform/FilePath.h"
#include "platform/FileStatus.h"
#include "platform/MainThread.h"
#include "platform/SystemErrors.h"
#include "ratings/RatingStore.h"

#include <QFileDialog>
#include <QLabel>
#include <QScrollBar>

#include <system_error>
#include <variant>

namespace {

constexpr int recentLimit = 10;

QList<QString> urlsOf(const QList<ImageItem>& items)
{
    QList<QString> urls;
    urls.reserve(items.size());
    for (const ImageItem& item : items)
        urls.append(item.url);
    return urls;
}

} // namespace

struct AppDelegate::LoadOutcome {
    std::variant<DirectoryScanner::ScanResult, QString> result; // the sorted scan, or the error's description
    bool sidecarsRead = false; // the new items' sidecars were read afresh in the background
};

void AppDelegate::loadDirectory(QString url, KeyboardFocus focus)
{
    if (!m_uiReady) {
        m_pendingDirectory = url;
        return;
    }
    // Wherever the folder was chosen (the sidebar, a menu, the search field still
    // holding the keys), Space, the arrows and the digits go to its images.
    if (focus == KeyboardFocus::toGrid && m_collectionView)
        m_collectionView->setFocus(Qt::OtherFocusReason);
    const bool sameFolder = m_currentDirectory && FilePath::canonical(url) == FilePath::canonical(*m_currentDirectory);
    const QSet<QString> selection = selectedURLs();
    std::optional<QString> previous = std::exchange(m_currentDirectory, url);
    const quint64 generation = ++m_loadGeneration;
    m_watcher.watch({url});
    closePreview();
    hideInspector();
    if (!sameFolder)
        noteRecentDirectory(url);
    if (m_emptyLabel)
        m_emptyLabel->hide();
    if (m_footerLabel)
        m_footerLabel->setText(QStringLiteral("正在扫描 ") + folderName(url) + QStringLiteral(" …"));

    const bool recursive = m_recursiveScan;
    const SortKey key = m_sortKey;
    const bool ascending = m_sortAscending;
    // With only rated images shown, the rebuild asks every item for its rating:
    // read the sidecars here rather than on the main thread. The store outlives
    // this task (the controller waits for its queue before it goes).
    RatingStore* sidecarReader = m_onlyRated ? &ratingStore() : nullptr;
    QPointer<AppDelegate> self(this);
    m_workQueue.async([=] {
        auto outcome = std::make_shared<LoadOutcome>();
        try {
            DirectoryScanner::ScanResult scan = DirectoryScanner::scan(url, recursive);
            if (key == SortKey::captureDate)
                scan.items = resolveCaptureDates(std::move(scan.items));
            ItemSorter::sort(scan.items, key, ascending);
            if (sidecarReader) {
                sidecarReader->clearSidecarCache();
                sidecarReader->preloadSidecarRatings(urlsOf(scan.items), [] { return false; });
                outcome->sidecarsRead = true;
            }
            outcome->result = std::move(scan);
        } catch (const std::system_error& error) {
            outcome->result = SystemErrors::description(error.code().value());
        }
        MainThread::post([=] {
            if (self && generation == self->m_loadGeneration) {
                self->m_appliedGeneration = generation;
                self->applyLoad(url, previous, sameFolder, selection, outcome);
            }
        });
    });
}

void AppDelegate::applyLoad(const QString& url, std::optional<QString> previous, bool sameFolder,
                            const QSet<QString>& selection, std::shared_ptr<LoadOutcome> outcome)
{
    if (const QString* error = std::get_if<QString>(&outcome->result)) {
        // The previous folder stays shown; the footer names the one that failed.
        m_scanError = *error;
        m_scanErrorFolder = folderName(url);
        m_currentDirectory = previous;
        if (previous)
            m_watcher.watch(m_watchDirectories.isEmpty() ? QStringList{*previous} : m_watchDirectories);
        else
            m_watcher.stop();
        reloadGrid();
    } else {
        DirectoryScanner::ScanResult& scan = std::get<DirectoryScanner::ScanResult>(outcome->result);
        m_scanError.reset();
        m_scanErrorFolder.reset();
        m_items = std::move(scan.items);
        ++m_sortGeneration;
        m_watchDirectories = std::move(scan.directories); // just the folder in a flat scan
        m_watcher.watch(m_watchDirectories);
        if (!outcome->sidecarsRead) {
            ratingStore().clearSidecarCache(); // sidecars edited by other programs are read again
            readSidecarsInBackground();
        }
        rebuildVisibleItems();
        reloadGrid(); // before the selection, which names positions in the new grid
        if (sameFolder) {
            reapplySelection(selection);
        } else {
            selectIndexPaths({});
            if (m_collectionView) // another folder starts at its top, not at the old scroll position
                m_collectionView->verticalScrollBar()->setValue(0);
        }
        m_settings.setLastDirectory(url);
    }
    m_context.setFolder(m_currentDirectory); // after a failed load, the folder still shown
    // Listed again on every load, the same folder's too: its subfolders may have changed.
    m_sidebarController->setRoot(m_currentDirectory);
    reloadFilterPopup();
    setSortSegment();
    updateFooter();
}

void AppDelegate::readSidecarsInBackground()
{
    // The cells on screen ask for their ratings at once; the other items' sidecars
    // are read here, so scrolling and the only-rated switch find them in memory
    // instead of on disk. A newer load makes the rest pointless.
    RatingStore* store = &ratingStore();
    const std::atomic<quint64>* currentLoad = &m_loadGeneration;
    const quint64 generation = m_loadGeneration;
    m_workQueue.async([store, currentLoad, generation, urls = urlsOf(m_items)] {
        store->preloadSidecarRatings(urls, [&] { return currentLoad->load(std::memory_order_relaxed) != generation; });
    });
}

void AppDelegate::refreshDirectory()
{
    if (m_currentDirectory)
        loadDirectory(*m_currentDirectory);
}

void AppDelegate::toggleRecursiveScan()
{
    m_recursiveScan = !m_recursiveScan;
    m_settings.setRecursiveScan(m_recursiveScan);
    refreshDirectory();
}

void AppDelegate::openFolderPanel()
{
    if (isBusy())
        return;
    auto* panel = new QFileDialog(m_window, QStringLiteral("打开文件夹…"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    // It starts where the user is: in the open folder.
    if (m_currentDirectory)
        panel->setDirectoryUrl(FilePath::toURL(*m_currentDirectory));
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AppDelegate> self(this);
    // By URL: a native dialog hands over the exact bytes of a name that is not
    // UTF-8, which its file name signal has decoded lossily.
    connect(panel, &QFileDialog::accepted, this, [self, panel] {
        const QString folder = FilePath::fromURL(panel->selectedUrls().value(0));
        if (self && !folder.isEmpty())
            self->loadDirectory(folder);
    });
    panel->open();
}

void AppDelegate::application(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (FileStatus::isDirectoryAt(path)) {
            loadDirectory(path);
            return;
        }
    }
    for (const QString& path : paths) {
        if (ImageItem::isSupportedImage(path)) {
            loadDirectory(FilePath::folderOf(FilePath::absolute(path)));
            return;
        }
    }
}

void AppDelegate::reapplySelection(const QSet<QString>& urls)
{
    if (urls.isEmpty())
        return;
    // One walk over the sections instead of a section search per item.
    QList<GridIndexPath> paths;
    for (qsizetype section = 0; section < m_indexMap.groups.size(); ++section) {
        const DateGrouper::Group& group = m_indexMap.groups[section];
        for (qsizetype item = 0; item < group.count; ++item) {
            if (urls.contains(m_context.visibleItems()[group.startingIndex + item].url))
                paths.append({section, item});
        }
    }
    selectIndexPaths(paths);
}

void AppDelegate::noteRecentDirectory(const QString& url)
{
    QStringList recent = m_settings.recentDirectories();
    recent.removeAll(url);
    recent.prepend(url);
    m_settings.setRecentDirectories(recent.mid(0, recentLimit));
}

QString AppDelegate::folderName(const QString& path)
{
    return FilePath::displayName(FilePath::fileNameOf(FilePath::absolute(path)));
}

QStringList AppDelegate::recentDirectories() const { return m_settings.recentDirectories(); }

QString AppDelegate::windowTitle() const
{
    const QString name = m_currentDirectory ? folderName(*m_currentDirectory) : QStringLiteral("Lumetta");
    return name + QStringLiteral(" — ") + QStringLiteral("Lumetta");
}

void AppDelegate::setWindowTitle()
{
    if (m_window)
        m_window->setWindowTitle(windowTitle());
}

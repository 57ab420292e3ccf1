#include "AppDelegate.h"

#include "MainWindow.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"

#include "library/LibrarySearch.h"
#include "platform/FilePath.h"
#include "platform/FileStatus.h"
#include "ratings/RatingStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

AppDelegate::AppDelegate()
    : m_workQueue(QStringLiteral("lumetta.work"), WorkQueue::Kind::Concurrent)
{
    connect(&m_ratings, &RatingsController::ratingsSet, this, &AppDelegate::refilterForRatings);
    connect(&m_ratings, &RatingsController::sidecarRatingsRead, this, &AppDelegate::showSidecarRatings);
    connect(&m_context, &BrowsingContext::ratingsChanged, this, &AppDelegate::showRatings);
    connect(&m_context, &BrowsingContext::selectionChanged, this, &AppDelegate::showSelection);
    connect(&m_context, &BrowsingContext::folderChanged, this, &AppDelegate::setWindowTitle);
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(150);
    connect(&m_searchDebounce, &QTimer::timeout, this, [this] { applySearch(m_pendingSearch); });
    m_watcher.onChange = [self = QPointer(this)] {
        if (self && self->m_currentDirectory)
            self->loadDirectory(*self->m_currentDirectory, KeyboardFocus::stays);
    };
    wirePreview();
}

AppDelegate::~AppDelegate()
{
    // The window goes at once; a scan still running is waited for out of sight
    // (its result, posted to a finished event loop, is never applied), but not
    // for long: a task stuck in a file system that stopped answering ends
    // with the process instead of keeping it alive without a window.
    delete m_window;
    if (!m_workQueue.waitForDone(quitGrace))
        m_workQueue.abandon();
}

QWidget* AppDelegate::window() const { return m_window; }

void AppDelegate::refilterForRatings()
{
    if (!m_onlyRated && !LibrarySearch(m_searchQuery).dependsOnRatings())
        return;
    // Items may join or leave the grid: the visible items are recomputed once,
    // and the selection follows its files, never the positions they used to
    // have; the grid stays where it was scrolled to.
    const QSet<QString> selection = selectedURLs();
    const int scrolled = m_collectionView ? m_collectionView->verticalScrollBar()->value() : 0;
    rebuildVisibleItems();
    reloadGrid();
    selectIndexPaths({});
    reapplySelection(selection);
    if (m_collectionView)
        m_collectionView->verticalScrollBar()->setValue(scrolled);
    updateFooter();
}

void AppDelegate::showSidecarRatings()
{
    // Ratings only shown change nothing else; ones that filter rebuild the grid.
    if (m_onlyRated || !m_searchQuery.isEmpty())
        refreshAfterChange(selectedURLs(), false); // the user may be looking elsewhere
    else if (m_collectionView)
        m_collectionView->reloadData();
}

void AppDelegate::showRatings(const QList<QString>& urls)
{
    const QSet<QString> changed(urls.begin(), urls.end());
    if (m_collectionView) {
        const QHash<GridIndexPath, ImageCell*>& cells = m_collectionView->visibleCells();
        for (auto cell = cells.constBegin(); cell != cells.constEnd(); ++cell) {
            const std::optional<qsizetype> flat = m_indexMap.flatIndex(cell.key());
            if (flat && changed.contains(visibleItems()[*flat].url))
                cell.value()->view().setRating(ratingStore().rating(visibleItems()[*flat].url));
        }
    }
    validateCommands(); // undo and redo follow the history
}

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    m_sortKey = m_settings.sortKey();
    m_sortAscending = m_settings.sortAscending();
    m_activeFilter = m_settings.activeFilter();
    m_recursiveScan = m_settings.recursiveScan();
    m_onlyRated = m_settings.onlyRated();
    m_sidebarVisible = m_settings.sidebarVisible();
    m_thumbStep = m_settings.thumbBucket();

    buildWindow();
    m_uiReady = true;
    scheduleAutoUpdateCheck();

    // The first folder: one handed over before start-up, the command line, the last one.
    if (m_pendingDirectory) {
        const QString pending = *std::exchange(m_pendingDirectory, std::nullopt);
        loadDirectory(pending);
        return;
    }
    if (!arguments.isEmpty()) {
        const QString path = FilePath::absolute(arguments.first());
        if (const std::optional<FileStatus> status = FileStatus::of(path)) {
            loadDirectory(status->isDirectory ? path : FilePath::folderOf(path));
            return;
        }
    }
    if (const auto last = m_settings.lastDirectory(); last && FileStatus::of(*last))
        loadDirectory(*last);
}

void AppDelegate::applicationDidBecomeActive()
{
    const bool byDay = m_sortKey == SortKey::date || m_sortKey == SortKey::captureDate;
    if (!m_uiReady || !byDay || m_context.visibleItems().isEmpty())
        return;
    const QDateTime now = clock();
    const QDate today = now.date();
    if (m_groupsComputedDay == today)
        return;
    // Re-title "今天" and "昨天" only; items, selection and footer stay.
    m_groups = DateGrouper::group(m_context.visibleItems(), true, QTimeZone::systemTimeZone(), now);
    m_indexMap = GridIndexMap{m_groups};
    m_groupsComputedDay = today;
    reloadGrid();
}

void AppDelegate::addLongJob(LongJob* job)
{
    m_longJobs.append(job);
    QPointer<AppDelegate> self(this);
    job->onStateChange = [self] {
        if (self)
            self->updateFooter();
    };
    job->onBusyEnded = [self] {
        if (self)
            self->continueTerminationIfDone();
    };
}

bool AppDelegate::isBusy() const
{
    return std::any_of(m_longJobs.begin(), m_longJobs.end(), [](const QPointer<LongJob>& job) { return job && job->isRunning(); });
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    if (!isBusy())
        return TerminateReply::now;
    if (m_isTerminating)
        return TerminateReply::later;

    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("正在执行任务"), QStringLiteral("正在执行任务"),
                                  QMessageBox::NoButton, m_window);
    alert->setInformativeText(QStringLiteral("导出或移到废纸篓尚未完成，退出将中断剩余操作。"));
    QPushButton* quit = alert->addButton(QStringLiteral("继续退出"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AppDelegate> self(this);
    connect(alert, &QMessageBox::finished, alert, [self, alert, quit] {
        if (!self)
            return;
        if (alert->clickedButton() != quit) {
            if (self->replyToApplicationShouldTerminate)
                self->replyToApplicationShouldTerminate(false);
            return;
        }
        self->m_isTerminating = true;
        self->m_terminateWaiting = true;
        for (const QPointer<LongJob>& job : self->m_longJobs) {
            if (job)
                job->prepareForTermination();
        }
        self->continueTerminationIfDone();
        // A job stops after the file under way; one that does not come back
        // from the file system is not waited for.
        QTimer::singleShot(quitGrace, self, [self] {
            if (self)
                self->completeTermination();
        });
    });
    alert->open();
    return TerminateReply::later;
}

void AppDelegate::continueTerminationIfDone()
{
    if (m_isTerminating && !isBusy())
        completeTermination();
}

void AppDelegate::completeTermination()
{
    if (!m_terminateWaiting)
        return;
    m_terminateWaiting = false;
    m_isTerminating = false;
    if (replyToApplicationShouldTerminate)
        replyToApplicationShouldTerminate(true);
}

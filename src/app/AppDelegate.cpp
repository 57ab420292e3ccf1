#include "AppDelegate.h"

#include "Alert.h"
#include "MainWindow.h"
#include "compare/CompareController.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"
#include "inspector/InspectorController.h"

#include "platform/FilePath.h"
#include "platform/FileStatus.h"
#include "platform/MainThread.h"
#include "ratings/RatingStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

AppDelegate::AppDelegate()
    : m_workQueue(QStringLiteral("lumetta.work"), WorkQueue::Kind::Concurrent)
{
    m_sidecarRatingsRefresh.setSingleShot(true);
    m_sidecarRatingsRefresh.setInterval(100);
    connect(&m_sidecarRatingsRefresh, &QTimer::timeout, this, [this] { showSidecarRatings(); });
    connect(&m_context, &BrowsingContext::ratingsChanged, this, &AppDelegate::showRatings);
    connect(&m_context, &BrowsingContext::selectionChanged, this, &AppDelegate::showSelection);
    connect(&m_context, &BrowsingContext::folderChanged, this, &AppDelegate::setWindowTitle);
    m_sidecarRetry.setSingleShot(true);
    m_sidecarRetry.setInterval(30000);
    connect(&m_sidecarRetry, &QTimer::timeout, this, [this] { ratingStore().retrySidecars(); });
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

RatingStore& AppDelegate::ratingStore()
{
    if (m_ratingStore)
        return *m_ratingStore;
    m_ratingStore = std::make_unique<RatingStore>(RatingStore::defaultFileURL());
    // Both arrive on background threads and may come in bursts.
    QPointer<AppDelegate> self(this);
    m_ratingStore->onSidecarRatingsRead = [self] {
        MainThread::post([self] {
            if (self && !self->m_sidecarRatingsRefresh.isActive())
                self->m_sidecarRatingsRefresh.start();
        });
    };
    m_ratingStore->onSaveFailed = [self] {
        MainThread::post([self] {
            if (self)
                self->tellRatingsNotSaved();
        });
    };
    m_ratingStore->onSidecarProblems = [self](const QList<SidecarWriter::Problem>& problems) {
        MainThread::post([self, problems] {
            if (self)
                self->tellSidecarProblems(problems);
        });
    };
    return *m_ratingStore;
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
    if (m_compareController)
        m_compareController->refreshLabels();
    if (m_inspectorController)
        for (const QString& url : urls)
            m_inspectorController->showRating(url, ratingStore().rating(url));
    validateCommands(); // undo and redo follow the history
}

void AppDelegate::tellRatingsNotSaved()
{
    // Once per run: the changes stay in memory and every later rating tries again.
    if (m_toldRatingsNotSaved || !m_window)
        return;
    m_toldRatingsNotSaved = true;
    Alert::show(m_window, QMessageBox::Warning, QStringLiteral("无法保存评分"),
                QStringLiteral("评分文件“") + FilePath::displayName(RatingStore::defaultFileURL())
                    + QStringLiteral("”无法写入，可能是磁盘已满或没有写入权限。评分暂时保留在内存中，"
                                     "之后每次评分都会再次尝试保存；在此之前退出 Lumetta 会丢失这些评分。"));
}

void AppDelegate::tellSidecarProblems(const QList<SidecarWriter::Problem>& problems)
{
    using Kind = SidecarWriter::Problem::Kind;
    for (const SidecarWriter::Problem& problem : problems) {
        // Refused sidecars stay pending: tried again a while later, when the disk may have room.
        if (problem.kind == Kind::unwritableFolder)
            m_sidecarRetry.start();
        if (m_toldSidecarProblems.contains(problem.path) || !m_window)
            continue;
        m_toldSidecarProblems.insert(problem.path);
        if (problem.kind == Kind::unwritableFolder)
            Alert::show(m_window, QMessageBox::Warning, QStringLiteral("无法写入 XMP 附属文件"),
                        QStringLiteral("文件夹“") + problem.path
                            + QStringLiteral("”无法写入评分的 XMP 附属文件，可能是磁盘已满或没有写入权限。评分已保存在 "
                                             "Lumetta 中，附属文件会在稍后、下次载入文件夹或下次启动时再次尝试写入。"));
        else
            Alert::show(m_window, QMessageBox::Information, QStringLiteral("未写入 XMP 附属文件"),
                        QStringLiteral("“") + FilePath::displayName(problem.path)
                            + QStringLiteral("”是一个符号链接，Lumetta 不会通过链接写入评分。评分已保存在 Lumetta "
                                             "中，这个附属文件保持不变。"));
    }
}

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    m_sortKey = m_settings.sortKey();
    m_sortAscending = m_settings.sortAscending();
    m_activeFilter = m_settings.activeFilter();
    m_recursiveScan = m_settings.recursiveScan();
    m_onlyRated = m_settings.onlyRated();
    m_sidebarVisible = m_settings.sidebarVisible();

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

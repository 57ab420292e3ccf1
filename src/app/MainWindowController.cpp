/*
 * Builds the main window around the grid and the folder sidebar, wires the toolbar, menu bar and
 * window commands to the library, the grid and the settings, and keeps the title, footer and
 * empty-state hint in step with the browsing context and the library. A folder choice from the
 * dialog, the sidebar, the recent menu or a drop leaves here only as openRequested; this
 * controller never loads a folder itself. Closing goes through the quit guard, and the window
 * geometry is saved only when the guard lets the window close. The toolbar is built before the
 * menu bar because the find command connects to it.
 */
#include "MainWindowController.h"

#include "Alert.h"
#include "BrowserPanes.h"
#include "CommandActions.h"
#include "Dialogs.h"
#include "GridController.h"
#include "LibraryController.h"
#include "MainMenuBar.h"
#include "MainToolbar.h"
#include "MainWindow.h"
#include "QuitGuard.h"
#include "Strings.h"
#include "SystemColors.h"
#include "grid/GridCollectionView.h"
#include "sidebar/FolderSidebarController.h"

#include "library/BrowsingContext.h"
#include "platform/Settings.h"
#include "thumbnails/ThumbnailProvider.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <set>

namespace {

// Serves both as the footer text and as the empty-state hint when there is nothing to show.
const QString noImages = QStringLiteral("此文件夹没有可识别的图片");
// Appended to every footer; the leading spaces set it apart from the status before it.
const QString shortcutHint =
    QStringLiteral("    Ctrl+E 导出 · 空格预览 · ⌫ 移到废纸篓 · 1-5 评分 · X 拒绝 · 6-9 标签 · Ctrl+I 文件信息 · Ctrl+C 拷贝 · 拖动框选 · 方向键选择");

// LUMETTA_APPEARANCE=dark or light picks the appearance where the desktop
// offers none to follow (a bare X server, a session without a platform theme).
void applyAppearance()
{
    const QString appearance = qEnvironmentVariable("LUMETTA_APPEARANCE");
    // Any other value, or none, leaves the platform's style and palette alone.
    if (appearance != QLatin1String("dark") && appearance != QLatin1String("light"))
        return;
    // Fusion is set first because the light branch asks the style now in effect for its standard
    // palette.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(appearance == QLatin1String("dark") ? SystemColors::darkPalette()
                                                                 : QApplication::style()->standardPalette());
}

} // namespace

// The appearance is applied inside m_window's initializer by the comma operator, so style and
// palette are in place before the first widget exists. Members are initialized in declaration
// order, so the window exists before the actions that take it as parent.
MainWindowController::MainWindowController(BrowsingContext& context, LibraryController& library,
                                           GridController& grid, QuitGuard& jobs, Settings& settings, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_library(library)
    , m_grid(grid)
    , m_jobs(jobs)
    , m_settings(settings)
    , m_window((applyAppearance(), new MainWindow))
    , m_actions(new CommandActions(m_window))
    , m_panes(new BrowserPanes)
    , m_sidebar(new FolderSidebarController(this))
    , m_sidebarVisible(settings.sidebarVisible())
{
    // The default size and the minimum; a restored geometry below replaces the default.
    m_window->resize(1280, 820);
    m_window->setMinimumSize(640, 420);
    m_window->setWindowTitle(windowTitle());
    // Returns false for empty or invalid saved data, as on a first start; the window is then
    // centred below.
    const bool restored = m_window->restoreGeometry(m_settings.windowGeometry());

    m_sidebar->onOpenFolder = [this](const QString& folder) { emit openRequested(folder); };
    m_panes->setSidebar(m_sidebar->makePane(m_actions->openParent));
    // The grid's view is built with the shared actions and the panes as its parent.
    m_panes->setGrid(m_grid.buildView(*m_actions, m_panes));
    m_panes->onDirectoryDrop = [this](const QString& folder) { emit openRequested(folder); };
    // Returns whether the window may close: only when the quit guard answers now. Otherwise the
    // close is refused, and the geometry is not saved.
    m_window->onCloseRequested = [this] {
        if (m_jobs.applicationShouldTerminate(m_window) != QuitGuard::TerminateReply::now)
            return false;
        m_settings.setWindowGeometry(m_window->saveGeometry());
        return true;
    };
    // Coming back to the window after midnight retitles the day sections.
    m_window->onActivated = [this] { m_library.retitleDaySections(); };
    m_window->setCentralWidget(m_panes);
    buildToolbar();
    m_window->setContextMenuPolicy(Qt::NoContextMenu);
    buildMenuBar();

    // Centres on the primary screen's available area; primaryScreen() can be null when no screen
    // is attached, and the window then stays where it is.
    if (!restored) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    m_panes->showSidebar(m_sidebarVisible);

    connect(&m_context, &BrowsingContext::folderChanged, this, [this] { m_window->setWindowTitle(windowTitle()); });
    connect(&m_context, &BrowsingContext::selectionChanged, this, &MainWindowController::showStatus);
    connect(&m_context, &BrowsingContext::visibleItemsChanged, this, &MainWindowController::showStatus);
    connect(&m_library, &LibraryController::loadStarted, this, &MainWindowController::showLoading);
    connect(&m_library, &LibraryController::stateChanged, this, &MainWindowController::showLibraryState);
    // Shows the state the library already has, since stateChanged may have fired before this
    // connection existed.
    showLibraryState();
}

// The window has no Qt parent, so it is deleted here. The actions parented to it, and the panes,
// toolbar and menu bar it took over, go with it.
MainWindowController::~MainWindowController() { delete m_window; }

void MainWindowController::show()
{
    m_grid.takeFocus(); // the keyboard belongs to the grid
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowController::buildToolbar()
{
    m_toolbar = new MainToolbar(*m_actions);
    // The toolbar starts from the grid's and the library's present values, since it is created
    // after them.
    m_toolbar->showThumbnailStep(m_grid.thumbnailStep());
    m_toolbar->showSearch(m_library.searchQuery());
    connect(m_toolbar, &MainToolbar::formatChosen, &m_library, &LibraryController::setFormatFilter);
    connect(m_toolbar, &MainToolbar::thumbnailStepChosen, &m_grid, &GridController::setThumbnailStep);
    // The step flows both ways: the toolbar's choice goes to the grid, and a step changed
    // elsewhere comes back to the toolbar.
    connect(&m_grid, &GridController::thumbnailStepChanged, m_toolbar, &MainToolbar::showThumbnailStep);
    connect(m_toolbar, &MainToolbar::searchEdited, &m_library, &LibraryController::searchEdited);
    // Finishing the search applies it at once and hands the keyboard back to the grid.
    connect(m_toolbar, &MainToolbar::searchDone, this, [this] {
        m_library.searchDone();
        m_grid.view()->setFocus(Qt::ShortcutFocusReason);
    });
    m_window->addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void MainWindowController::buildMenuBar()
{
    connect(m_actions->about, &QAction::triggered, this, &MainWindowController::showAbout);
    connect(m_actions->quit, &QAction::triggered, m_window, &QWidget::close); // through the quit guard
    connect(m_actions->openFolder, &QAction::triggered, this, &MainWindowController::chooseFolder);
    // Clears the list by storing an empty one; the recent menu reads the settings through
    // recentFolders.
    connect(m_actions->clearRecent, &QAction::triggered, this, [this] { m_settings.setRecentDirectories({}); });
    connect(m_actions->cleanThumbnailCache, &QAction::triggered, this, &MainWindowController::cleanThumbnailCache);
    connect(m_actions->find, &QAction::triggered, m_toolbar, &MainToolbar::focusSearch);
    connect(m_actions->sidebar, &QAction::triggered, this, &MainWindowController::toggleSidebar);
    connect(m_actions->minimize, &QAction::triggered, m_window, &QWidget::showMinimized);
    connect(m_actions->close, &QAction::triggered, m_window, &QWidget::close);
    m_actions->sidebar->setChecked(m_sidebarVisible);
    // Opening another folder is disabled while any guarded job runs; chooseFolder checks the same
    // again.
    connect(&m_jobs, &QuitGuard::busyChanged, this, [this] { m_actions->openFolder->setEnabled(!m_jobs.isBusy()); });
    // The library takes over its commands before the menu bar is built from the actions.
    m_library.connectCommands(*m_actions);

    m_menuBar = new MainMenuBar(*m_actions);
    m_menuBar->recentFolders = [this] { return m_settings.recentDirectories(); };
    m_menuBar->onOpenRecent = [this](const QString& folder) { emit openRequested(folder); };
    m_window->setMenuBar(m_menuBar);
    // The shortcuts work while the menu bar is hidden or native, too.
    m_window->addActions(m_actions->all());
}

void MainWindowController::chooseFolder()
{
    if (m_jobs.isBusy())
        return;
    // If the dialog answers after this controller is destroyed, the QPointer is null and the
    // choice is dropped.
    QPointer<MainWindowController> self(this);
    Dialogs::chooseFolder(m_window, m_library.currentDirectory(), [self](const QString& folder) {
        if (self)
            emit self->openRequested(folder);
    });
}

void MainWindowController::toggleSidebar()
{
    m_sidebarVisible = !m_sidebarVisible;
    // The choice is saved at once and mirrored in the command's check mark and in the panes.
    m_settings.setSidebarVisible(m_sidebarVisible);
    m_actions->sidebar->setChecked(m_sidebarVisible);
    m_panes->showSidebar(m_sidebarVisible);
}

void MainWindowController::showAbout()
{
    Alert::show(m_window, QMessageBox::NoIcon, QStringLiteral("关于 Lumetta"),
                QStringLiteral("Lumetta ") + QStringLiteral(LUMETTA_VERSION));
}

void MainWindowController::cleanThumbnailCache()
{
    // The cleanup reports back later; the report is dropped if the window is gone by then.
    QPointer<MainWindow> window(m_window);
    ThumbnailProvider::shared().cleanDiskCache(
        [window](ThumbnailDiskCache::CleanupResult result, ThumbnailDiskCache::Stats stats) {
            if (!window)
                return;
            Alert::show(window, QMessageBox::Information, QStringLiteral("缩略图缓存已清理"),
                        Strings::Thumbnails::cleanupInfo(result.deletedCount, result.freedBytes, stats.fileCount,
                                                         stats.totalBytes));
        });
}

void MainWindowController::showLibraryState()
{
    m_toolbar->showSort(m_library.sortKey(), m_library.sortAscending());
    std::set<QString> extensions; // plain code-point order: "3fr" before "arw"
    // Takes the extensions of all the folder's items, not only the visible ones, so the format
    // menu keeps listing the other formats while a filter is active.
    for (const ImageItem& item : m_library.items())
        extensions.insert(ImageItem::lowerCasedExtension(item.url));
    m_toolbar->showFormats(QStringList(extensions.begin(), extensions.end()), m_library.activeFilter());
    // Listed again on every load, the same folder's too: its subfolders may have changed.
    m_sidebar->setRoot(m_library.currentDirectory());
    showStatus();
}

void MainWindowController::showLoading(const QString& folder)
{
    // Clears any empty-state hint during the scan; showStatus leaves this footer alone until the
    // load is applied.
    m_panes->showEmptyState(std::nullopt);
    m_panes->showFooter(QStringLiteral("正在扫描 ") + LibraryController::folderName(folder) + QStringLiteral(" …"));
}

void MainWindowController::showStatus()
{
    if (m_library.isLoading())
        return; // the scanning line stays until the folder is shown
    m_panes->showFooter(footerText());
    // The empty-state hint shows when the folder has no items or when the filters and search hide
    // all of them.
    const bool showing = !m_library.items().isEmpty() && !m_context.visibleItems().isEmpty();
    m_panes->showEmptyState(showing ? std::nullopt : std::optional(emptyStateText()));
}

// Builds one status line. The first matching case is used: the scan error, the format filter,
// merged pairs, a plain count, or no images. The selection, one rating note, the search and always
// the shortcut hint are then appended. For example, 120 files merged into 80 shots with 3 selected
// gives the 80-images-of-120-files text, then the three selected, then the hint.
QString MainWindowController::footerText() const
{
    QString text;
    const qsizetype count = m_library.items().size();
    if (const std::optional<QString>& error = m_library.scanError()) {
        // Names the failed folder as stored, else the open folder's display name, else nothing.
        const QString folder = m_library.scanErrorFolder() ? *m_library.scanErrorFolder()
            : m_library.currentDirectory() ? LibraryController::folderName(*m_library.currentDirectory())
                                           : QString();
        text = QStringLiteral("无法读取 ") + folder + QStringLiteral("：") + *error;
    } else if (count > 0 && m_library.activeFilter()) {
        // The visible count against the folder's total, under the format filter.
        text = Strings::Footer::filtered(count, *m_library.activeFilter(), m_context.visibleItems().size());
    } else if (const qsizetype shots = m_context.visibleItems().size(); count > 0 && shots < count && m_library.mergesPairs()
               && !m_library.ratingFilter().isActive() && m_library.searchQuery().isEmpty()) {
        // RAW+JPEG merged: the shots, and the files they hold.
        text = QStringLiteral("共 ") + QString::number(shots) + QStringLiteral(" 张图片（") + QString::number(count)
            + QStringLiteral(" 个文件）");
    } else if (count > 0) {
        // Also reached when a rating filter or a search shrinks what is shown: the count is then
        // the folder's files, not the shown ones.
        text = QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 张图片");
    } else {
        text = noImages;
    }
    if (const qsizetype selected = m_context.selection().size(); selected > 0)
        text += QStringLiteral(" · 已选 ") + QString::number(selected) + QStringLiteral(" 张");
    // Only-rated is a one-star minimum, so it is tested first and the general rating note is
    // skipped for it. All filter and search notes are left out while a scan error is shown.
    if (m_library.onlyRated() && !m_library.scanError())
        text += QStringLiteral(" · 仅已评分");
    else if (m_library.ratingFilter().isActive() && !m_library.scanError())
        text += QStringLiteral(" · 筛选：") + Strings::Footer::ratingFilter(m_library.ratingFilter());
    if (!m_library.searchQuery().isEmpty() && !m_library.scanError())
        text += QStringLiteral(" · 搜索「") + m_library.searchQuery() + QStringLiteral("」");
    return text + shortcutHint;
}

// Picks one hint, the error first. With items present, the reason is the first of search, format
// filter, only-rated and rating filter, so a search that matches nothing is named even when a
// filter would also hide everything.
QString MainWindowController::emptyStateText() const
{
    if (const std::optional<QString>& error = m_library.scanError())
        return QStringLiteral("无法读取该文件夹\n") + *error;
    if (!m_library.items().isEmpty()) {
        if (!m_library.searchQuery().isEmpty())
            return QStringLiteral("没有匹配「") + m_library.searchQuery() + QStringLiteral("」的图片");
        if (m_library.activeFilter())
            return QStringLiteral("没有匹配 .") + *m_library.activeFilter() + QStringLiteral(" 筛选的图片");
        if (m_library.onlyRated())
            return QStringLiteral("没有已评分的图片（在网格中按 1–5 打分）");
        if (m_library.ratingFilter().isActive())
            return QStringLiteral("没有符合筛选（") + Strings::Footer::ratingFilter(m_library.ratingFilter())
                + QStringLiteral("）的图片");
        return noImages;
    }
    // No folder has been opened yet: the hint invites a drop or Ctrl+O.
    if (!m_library.currentDirectory())
        return QStringLiteral("将文件夹拖到这里\n或按 Ctrl+O 打开");
    return noImages;
}

QString MainWindowController::windowTitle() const
{
    // Follows the context's folder, which folderChanged reports, rather than the library's current
    // directory.
    const std::optional<QString>& folder = m_context.folder();
    return (folder ? LibraryController::folderName(*folder) : QStringLiteral("Lumetta")) + QStringLiteral(" — Lumetta");
}

#include "AppDelegate.h"

#include "Alert.h"
#include "CompareCommands.h"
#include "ExportCommands.h"
#include "InspectorCommands.h"
#include "MainWindow.h"
#include "MainWindowController.h"
#include "Strings.h"
#include "TrashCommands.h"
#include "UpdateCommands.h"

#include "platform/FilePath.h"
#include "platform/FileStatus.h"

AppDelegate::AppDelegate() : m_workQueue(QStringLiteral("lumetta.work"), WorkQueue::Kind::Concurrent)
{
    m_history.setUndoLimit(100);
}

AppDelegate::~AppDelegate()
{
    // The window goes at once; a scan still running is waited for out of sight
    // (its result, posted to a finished event loop, is never applied), but not
    // for long: a task stuck in a file system that stopped answering ends
    // with the process instead of keeping it alive without a window.
    m_window.reset();
    m_library.stopBackgroundWork();
    if (!m_workQueue.waitForDone(QuitGuard::grace))
        m_workQueue.abandon();
}

QWidget* AppDelegate::window() const { return m_window ? m_window->window() : nullptr; }

CommandActions* AppDelegate::commandActions() const { return m_window ? &m_window->actions() : nullptr; }

MainMenuBar* AppDelegate::menuBar() const { return m_window ? m_window->menuBar() : nullptr; }

void AppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    m_window = std::make_unique<MainWindowController>(m_context, m_library, m_grid, m_jobs, m_settings);
    connectPanels();
    m_window->show();
    m_update->scheduleAutoUpdateCheck();

    // The first folder: one handed over before start-up, the command line, the last one.
    if (m_pendingDirectory) {
        loadDirectory(*std::exchange(m_pendingDirectory, std::nullopt));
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

void AppDelegate::connectPanels()
{
    MainWindow* window = m_window->window();
    CommandActions& actions = m_window->actions();
    m_ratings.setWindow(window);
    m_compare = std::make_unique<CompareCommands>(m_context, m_ratings, m_culling, m_workQueue, window, actions);
    m_inspector = std::make_unique<InspectorCommands>(m_context, m_ratings, m_workQueue, window, actions);
    m_export = std::make_unique<ExportCommands>(m_context, m_jobs, m_workQueue, window, actions);
    m_trash = std::make_unique<TrashCommands>(m_context, m_library, m_ratings, m_history, m_jobs, m_workQueue, window,
                                              actions);
    m_update = std::make_unique<UpdateCommands>(m_jobs, m_settings, m_workQueue, window, actions);
    connect(actions.undo, &QAction::triggered, &m_history, &QUndoStack::undo);
    connect(actions.redo, &QAction::triggered, &m_history, &QUndoStack::redo);
    // Not while a long job runs: undoing a move to the Trash starts one of its own.
    const auto updateHistoryCommands = [this, &actions] {
        actions.undo->setEnabled(m_history.canUndo() && !m_jobs.isBusy());
        actions.redo->setEnabled(m_history.canRedo() && !m_jobs.isBusy());
    };
    // Bound to the action: the history still signals as it goes, after the window.
    connect(&m_history, &QUndoStack::indexChanged, actions.undo, updateHistoryCommands);
    connect(&m_jobs, &QuitGuard::busyChanged, actions.undo, updateHistoryCommands);
    updateHistoryCommands();
    m_ratings.connectCommands(actions);
    m_preview.connectCommands(actions);
    m_culling.connectCommands(actions);

    connect(m_window.get(), &MainWindowController::openRequested, this, &AppDelegate::loadDirectory);
    connect(&m_library, &LibraryController::loadStarted, this, [this](const QString&, LibraryController::Origin origin) {
        // What shows the old folder's files lets go of them.
        m_preview.close();
        m_inspector->hide();
        // Wherever the user chose the folder (the sidebar, a menu, the search
        // field still holding the keys), Space, the arrows and the digits go to its images.
        if (origin == LibraryController::Origin::user)
            m_grid.takeFocus();
    });
    connect(m_trash.get(), &TrashCommands::trashed, this, [this](const QSet<QString>& urls) {
        m_library.removeItems(urls);
        m_preview.close();
        m_compare->closeShowing(urls);
    });
    connect(m_trash.get(), &TrashCommands::putBackDone, &m_library, &LibraryController::addItems);
    connect(&m_grid, &GridController::revealFailed, this, [window](const QString& path) {
        Alert::show(window, QMessageBox::Warning, Strings::Reveal::failedTitle(), Strings::Reveal::failedInfo(path));
    });
}

void AppDelegate::loadDirectory(const QString& url)
{
    if (!m_window) {
        m_pendingDirectory = url;
        return;
    }
    m_library.load(url);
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

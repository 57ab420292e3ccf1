#pragma once

#include "CommandActions.h"
#include "CompareCommands.h"
#include "CullingController.h"
#include "ExportCommands.h"
#include "GridController.h"
#include "InspectorCommands.h"
#include "LibraryController.h"
#include "MainWindowController.h"
#include "PreviewController.h"
#include "QuitGuard.h"
#include "RatingsController.h"
#include "TrashCommands.h"
#include "UpdateCommands.h"

#include "library/BrowsingContext.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"

#include <QObject>
#include <QUndoStack>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class MainMenuBar;
class RatingStore;
class QWidget;

// The application: makes the browsing context and the controllers that own
// its parts, connects them, and opens the first folder. Main thread only.
//
//   LibraryController  the open folder, loading, filters, search, sort → the context's visible items
//   GridController     the grid, its selection (→ the context), thumbnail size, commands on the selection
//   RatingsController  the ratings store, the rating command, undo and redo
//   PreviewController, CompareCommands, InspectorCommands, ExportCommands,
//   TrashCommands, UpdateCommands: one per panel or job, each with its commands
//   MainWindowController  the window, toolbar, sidebar, menus and status texts
//   QuitGuard          the long jobs and the quit that waits for them
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate();
    ~AppDelegate() override;

    // Builds the window and opens the first folder: one handed over before
    // start-up, the command line's, else the last one.
    void applicationDidFinishLaunching(const QStringList& arguments);
    // Files and folders handed to the running application.
    void application(const QStringList& paths);

    // A folder the user chose (before start-up: the first one to open).
    void loadDirectory(const QString& url);

    QWidget* window() const;
    CommandActions* commandActions() const;
    MainMenuBar* menuBar() const;
    MainWindowController& windowController() const { return *m_window; }

    BrowsingContext& context() { return m_context; }
    LibraryController& library() { return m_library; }
    GridController& grid() { return m_grid; }
    RatingsController& ratings() { return m_ratings; }
    RatingStore& ratingStore() { return m_ratings.ratingStore(); }
    PreviewController& preview() { return m_preview; }
    CompareCommands& compare() const { return *m_compare; }
    InspectorCommands& inspector() const { return *m_inspector; }
    UpdateCommands& update() const { return *m_update; }
    QuitGuard& quitGuard() { return m_jobs; }

private:
    void connectPanels();

    Settings m_settings;
    WorkQueue m_workQueue;
    BrowsingContext m_context;
    // The window's undo and redo: marking commands, moves to the Trash.
    QUndoStack m_history;
    RatingsController m_ratings{m_context, m_history};
    QuitGuard m_jobs;
    CullingController m_culling{m_ratings, m_settings};
    LibraryController m_library{m_context, m_ratings, m_culling, m_settings, m_workQueue};
    GridController m_grid{m_context, m_ratings, m_culling, m_settings, m_jobs};
    PreviewController m_preview{m_context, m_ratings, m_culling, m_grid};
    std::optional<QString> m_pendingDirectory;
    // Made with the window.
    std::unique_ptr<MainWindowController> m_window;
    std::unique_ptr<CompareCommands> m_compare;
    std::unique_ptr<InspectorCommands> m_inspector;
    std::unique_ptr<ExportCommands> m_export;
    std::unique_ptr<TrashCommands> m_trash;
    std::unique_ptr<UpdateCommands> m_update;
};

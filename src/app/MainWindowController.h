#pragma once

#include <QObject>
#include <QString>

class BrowserPanes;
class BrowsingContext;
class CommandActions;
class FolderSidebarController;
class GridController;
class LibraryController;
class MainMenuBar;
class MainToolbar;
class MainWindow;
class QuitGuard;
class Settings;

// The main window: its panes, toolbar, sidebar and menu bar, the window's own
// commands (open, find, sidebar, about, the cache, close), and the texts that
// follow the browsing state (title, footer, empty-state hint). Main thread only.
class MainWindowController : public QObject {
    Q_OBJECT

public:
    MainWindowController(BrowsingContext& context, LibraryController& library, GridController& grid,
                         QuitGuard& jobs, Settings& settings, QObject* parent = nullptr);
    // Closes and deletes the window.
    ~MainWindowController() override;

    // Shows the window, in front, the keyboard in the grid.
    void show();

    MainWindow* window() const { return m_window; }
    CommandActions& actions() const { return *m_actions; }
    MainMenuBar* menuBar() const { return m_menuBar; }

    QString footerText() const;
    QString emptyStateText() const;
    QString windowTitle() const;

signals:
    // The user chose a folder: from the dialog, the sidebar, the recent menu or a drop.
    void openRequested(const QString& folder);

private:
    void buildToolbar();
    void buildMenuBar();
    void chooseFolder();
    void toggleSidebar();
    void showAbout();
    void cleanThumbnailCache();
    void showStatus();
    void showLoading(const QString& folder);
    void showLibraryState();

    BrowsingContext& m_context;
    LibraryController& m_library;
    GridController& m_grid;
    QuitGuard& m_jobs;
    Settings& m_settings;
    MainWindow* m_window;
    CommandActions* m_actions;
    BrowserPanes* m_panes;
    MainToolbar* m_toolbar = nullptr;
    MainMenuBar* m_menuBar = nullptr;
    FolderSidebarController* m_sidebar;
    bool m_sidebarVisible;
};

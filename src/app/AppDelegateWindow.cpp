// The main window: its panes, toolbar and menu bar, wired to the controller's state and commands.
#include "AppDelegate.h"

#include "BrowserPanes.h"
#include "CommandActions.h"
#include "MainToolbar.h"
#include "MainWindow.h"
#include "SearchField.h"
#include "SegmentedControl.h"
#include "SystemColors.h"
#include "grid/GridCollectionView.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

namespace {
// LUMETTA_APPEARANCE=dark or light picks the appearance where the desktop
// offers none to follow (a bare X server, a session without a platform theme).
void applyAppearance()
{
    // An unset variable, or any value other than these two, leaves the platform's own style and
    // palette untouched.
    const QString appearance = qEnvironmentVariable("LUMETTA_APPEARANCE");
    if (appearance != QLatin1String("dark") && appearance != QLatin1String("light"))
        return;
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Both appearances switch to Fusion; light takes that style's own standard palette.
    QApplication::setPalette(appearance == QLatin1String("dark") ? SystemColors::darkPalette()
                                                                 : QApplication::style()->standardPalette());
}
} // namespace

// The toolbar's widgets are kept in members so the status and sorting code can reach them. Each
// callback holds a QPointer and does nothing once the delegate is gone.
void AppDelegate::buildToolbar()
{
    auto* toolbar = new MainToolbar;
    m_sortSegment = toolbar->sortSegment();
    m_filterPopup = toolbar->filterPopup();
    m_sizeSlider = toolbar->sizeSlider();
    m_searchField = toolbar->searchField();
    m_exportButton = toolbar->exportButton();

    QPointer<AppDelegate> self(this);
    connect(toolbar->openButton(), &QToolButton::clicked, m_actions->openFolder, &QAction::trigger);
    connect(m_exportButton, &QToolButton::clicked, m_actions->exportSelection, &QAction::trigger);
    setSortSegment();
    m_sortSegment->onChanged = [self](int segment) {
        if (self)
            self->sortSegmentChanged(segment);
    };
    connect(m_filterPopup, &QComboBox::activated, this, [self](int index) {
        if (self)
            self->filterChanged(index);
    });
    reloadFilterPopup();
    // The value is set before the connection exists, so the stored step is not routed back through
    // setThumbnailStep.
    m_sizeSlider->setValue(m_thumbStep);
    connect(m_sizeSlider, &QSlider::valueChanged, this, [self](int step) {
        if (self)
            self->setThumbnailStep(step);
    });
    m_searchField->setText(m_searchQuery);
    connect(m_searchField, &QLineEdit::textEdited, this, [self](const QString& text) {
        if (self)
            self->searchTextChanged(text);
    });
    // The clear button changes the text without an edit.
    connect(m_searchField, &QLineEdit::textChanged, this, [self](const QString& text) {
        // textChanged fires for edits too, so only the empty text passes here. Clearing by typing
        // can reach searchTextChanged twice; applySearch then returns early on the unchanged
        // query.
        if (self && text.isEmpty())
            self->searchTextChanged(text);
    });
    m_searchField->onDone = [self] {
        if (self)
            self->searchFieldDone();
    };
    m_window->addToolBar(Qt::TopToolBarArea, toolbar);
}

// The commands are created before the sidebar, grid, toolbar and menu bar that use them. Geometry
// is restored before the panes are built. The window is centred only when no saved geometry could
// be restored.
void AppDelegate::buildWindow()
{
    applyAppearance();
    m_window = new MainWindow;
    m_ratings.setWindow(m_window);
    m_actions = new CommandActions(m_window);
    m_window->resize(1280, 820);
    m_window->setMinimumSize(640, 420);
    setWindowTitle();
    // restoreGeometry returns false when the stored geometry is missing or unreadable.
    const bool restored = m_window->restoreGeometry(m_settings.windowGeometry());

    m_panes = new BrowserPanes;
    m_splitView = m_panes->splitView();
    m_sidebarContainer = m_panes->sidebarContainer();
    buildSidebar();
    m_sidebarContainer->setVisible(m_sidebarVisible);
    m_emptyLabel = m_panes->emptyLabel();
    m_footerLabel = m_panes->footerLabel();
    buildGrid();

    QPointer<AppDelegate> self(this);
    m_panes->onDirectoryDrop = [self](const QString& folder) {
        if (self)
            self->loadDirectory(folder);
    };
    // Closing is allowed only when the terminate reply is "now", and only then is the geometry
    // saved. With the delegate gone, closing is allowed.
    m_window->onCloseRequested = [self] {
        if (!self)
            return true;
        const TerminateReply reply = self->applicationShouldTerminate();
        if (reply == TerminateReply::now)
            self->m_settings.setWindowGeometry(self->m_window->saveGeometry());
        return reply == TerminateReply::now;
    };
    m_window->onActivated = [self] {
        if (self)
            self->applicationDidBecomeActive();
    };
    m_window->setCentralWidget(m_panes);

    buildToolbar();
    m_window->setContextMenuPolicy(Qt::NoContextMenu);
    buildMenuBar();

    if (!restored) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    // Splitter sizes are set after the resize, so the window's width is the one the sidebar width
    // is taken from.
    if (m_sidebarVisible)
        m_splitView->setSizes({sidebarWidth, m_window->width() - sidebarWidth});
    m_collectionView->setFocus(); // the keyboard belongs to the grid
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

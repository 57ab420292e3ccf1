// The main window: split view, grid pane, labels, and the toolbar's controls wired to their commands.
#include "AppDelegate.h"

#include "CommandActions.h"
#include "DropView.h"
#include "MainToolbar.h"
#include "MainWindow.h"
#include "SearchField.h"
#include "SegmentedControl.h"
#include "grid/GridCollectionView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString geometryKey = QStringLiteral("LumettaMainWindow");
} // namespace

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
    m_sortSegment->setSelectedSegment(SortKeys::rawValue(m_sortKey));
    m_sortSegment->onChanged = [self](int segment) {
        if (self)
            self->sortSegmentChanged(segment);
    };
    connect(m_filterPopup, &QComboBox::activated, this, [self](int index) {
        if (self)
            self->filterChanged(index);
    });
    reloadFilterPopup();
    m_sizeSlider->setValue(std::clamp(m_defaults.integer(QStringLiteral("thumbBucket")).value_or(0), 0, 4));
    connect(m_sizeSlider, &QSlider::valueChanged, this, [self] {
        if (self)
            self->sizeSliderChanged();
    });
    m_searchField->setText(m_searchQuery);
    connect(m_searchField, &QLineEdit::textEdited, this, [self](const QString& text) {
        if (self)
            self->searchTextChanged(text);
    });
    // The clear button changes the text without an edit.
    connect(m_searchField, &QLineEdit::textChanged, this, [self](const QString& text) {
        if (self && text.isEmpty())
            self->searchTextChanged(text);
    });
    m_searchField->onDone = [self] {
        if (self)
            self->searchFieldDone();
    };
    m_window->addToolBar(Qt::TopToolBarArea, toolbar);
}

void AppDelegate::buildWindow()
{
    m_window = new MainWindow;
    m_actions = new CommandActions(m_window);
    m_window->resize(1280, 820);
    m_window->setMinimumSize(640, 420);
    setWindowTitle();
    const bool restored = m_window->restoreGeometry(m_defaults.bytes(geometryKey));

    m_dropView = new DropView;
    auto* rootLayout = new QVBoxLayout(m_dropView);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    m_splitView = new QSplitter(Qt::Horizontal);
    m_splitView->setHandleWidth(1);
    m_splitView->setChildrenCollapsible(false);
    rootLayout->addWidget(m_splitView);

    m_sidebarContainer = new QWidget;
    m_sidebarContainer->setMinimumWidth(120);
    m_sidebarContainer->setVisible(m_sidebarVisible);
    m_gridPane = new QWidget;
    m_splitView->addWidget(m_sidebarContainer);
    m_splitView->addWidget(m_gridPane);
    m_splitView->setStretchFactor(1, 1);

    auto* gridLayout = new QGridLayout(m_gridPane);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->setRowStretch(0, 1);
    buildGrid(gridLayout);

    m_emptyLabel = new QLabel(QStringLiteral("将文件夹拖到这里\n或按 ⌘O 打开"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setMaximumWidth(500);
    QFont emptyFont = m_emptyLabel->font();
    emptyFont.setPointSize(16);
    m_emptyLabel->setFont(emptyFont);
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    gridLayout->addWidget(m_emptyLabel, 0, 0, Qt::AlignCenter);

    m_footerLabel = new QLabel(QStringLiteral("将文件夹拖到这里，或按 ⌘O 打开"));
    QFont footerFont = m_footerLabel->font();
    footerFont.setPointSize(11);
    m_footerLabel->setFont(footerFont);
    m_footerLabel->setForegroundRole(QPalette::PlaceholderText);
    m_footerLabel->setTextFormat(Qt::PlainText);
    // A long footer is cut at the end rather than widening the window.
    m_footerLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(12, 2, 12, 4);
    footerLayout->addWidget(m_footerLabel);
    gridLayout->addWidget(footer, 1, 0);

    QPointer<AppDelegate> self(this);
    m_dropView->onDirectoryDrop = [self](const QString& folder) {
        if (self)
            self->loadDirectory(folder);
    };
    m_window->onCloseRequested = [self] {
        if (!self)
            return true;
        const TerminateReply reply = self->applicationShouldTerminate();
        if (reply == TerminateReply::now)
            self->m_defaults.set(geometryKey, QVariant(self->m_window->saveGeometry()));
        return reply == TerminateReply::now;
    };
    m_window->onActivated = [self] {
        if (self)
            self->applicationDidBecomeActive();
    };
    m_window->setCentralWidget(m_dropView);

    buildToolbar();
    m_window->setContextMenuPolicy(Qt::NoContextMenu);
    buildMenuBar();

    if (!restored) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    if (m_sidebarVisible)
        m_splitView->setSizes({220, m_window->width() - 220});
    m_collectionView->setFocus(); // the keyboard belongs to the grid
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

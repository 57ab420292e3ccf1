// The main window: split view, grid pane, labels and the toolbar's six items.
#include "AppDelegate.h"

#include "DropView.h"
#include "MainWindow.h"
#include "SegmentedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ToolbarID {
const QString open = QStringLiteral("open");
const QString exportItem = QStringLiteral("export");
const QString sort = QStringLiteral("sort");
const QString filter = QStringLiteral("filter");
const QString size = QStringLiteral("size");
const QString search = QStringLiteral("search");
} // namespace ToolbarID

namespace {

const QString geometryKey = QStringLiteral("LumettaMainWindow");

// A toolbar control with its label underneath.
QWidget* labelled(QWidget* control, const QString& label)
{
    auto* item = new QWidget;
    auto* layout = new QVBoxLayout(item);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    layout->addWidget(control, 0, Qt::AlignHCenter);
    auto* caption = new QLabel(label);
    QFont font = caption->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    caption->setFont(font);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    return item;
}

QToolButton* symbolButton(QStyle::StandardPixmap symbol, const QString& label, const QString& tooltip)
{
    auto* button = new QToolButton;
    button->setIcon(QApplication::style()->standardIcon(symbol));
    button->setText(label);
    button->setAccessibleName(label);
    button->setToolTip(tooltip);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

QWidget* flexibleSpace()
{
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

QWidget* fixedSpace()
{
    auto* space = new QWidget;
    space->setFixedWidth(16);
    return space;
}

} // namespace

QWidget* AppDelegate::toolbarItem(const QString& identifier)
{
    QPointer<AppDelegate> self(this);
    if (identifier == ToolbarID::open) {
        QToolButton* button = symbolButton(QStyle::SP_DirOpenIcon, QStringLiteral("打开"), QStringLiteral("选择要浏览的文件夹 (⌘O)"));
        connect(button, &QToolButton::clicked, this, [self] {
            if (self)
                self->openFolderPanel();
        });
        return button;
    }
    if (identifier == ToolbarID::exportItem) {
        QToolButton* button = symbolButton(QStyle::SP_DialogSaveButton, QStringLiteral("导出"),
                                           QStringLiteral("把选中的图片复制到目标文件夹 (⌘E)"));
        button->setEnabled(false); // the footer update enables it
        m_exportButton = button;
        return button;
    }
    if (identifier == ToolbarID::sort) {
        m_sortSegment = new SegmentedControl({QStringLiteral("名称"), QStringLiteral("日期"), QStringLiteral("拍摄日期")});
        m_sortSegment->setSelectedSegment(SortKeys::rawValue(m_sortKey));
        m_sortSegment->onChanged = [self](int segment) {
            if (self)
                self->sortSegmentChanged(segment);
        };
        return labelled(m_sortSegment, QStringLiteral("排序"));
    }
    if (identifier == ToolbarID::filter) {
        m_filterPopup = new QComboBox;
        m_filterPopup->setFixedSize(110, 24);
        m_filterPopup->setToolTip(QStringLiteral("按文件后缀筛选（忽略大小写）"));
        connect(m_filterPopup, &QComboBox::activated, this, [self](int index) {
            if (self)
                self->filterChanged(index);
        });
        reloadFilterPopup();
        return labelled(m_filterPopup, QStringLiteral("筛选"));
    }
    if (identifier == ToolbarID::size) {
        m_sizeSlider = new QSlider(Qt::Horizontal);
        m_sizeSlider->setRange(0, 4);
        m_sizeSlider->setPageStep(1);
        m_sizeSlider->setTickPosition(QSlider::TicksBelow);
        m_sizeSlider->setTickInterval(1);
        m_sizeSlider->setValue(std::clamp(m_defaults.integer(QStringLiteral("thumbBucket")).value_or(0), 0, 4));
        m_sizeSlider->setFixedWidth(110);
        connect(m_sizeSlider, &QSlider::valueChanged, this, [self] {
            if (self)
                self->sizeSliderChanged();
        });
        return labelled(m_sizeSlider, QStringLiteral("大小"));
    }
    if (identifier == ToolbarID::search) {
        m_searchField = new QLineEdit;
        m_searchField->setFixedSize(180, 24);
        m_searchField->setPlaceholderText(QStringLiteral("搜索文件名/路径/rating:5"));
        m_searchField->setToolTip(QStringLiteral("搜索文件名/路径/rating:5"));
        m_searchField->setClearButtonEnabled(true);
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
        return labelled(m_searchField, QStringLiteral("搜索"));
    }
    return nullptr;
}

void AppDelegate::buildWindow()
{
    m_window = new MainWindow;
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
    buildSidebar();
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

    auto* toolbar = new QToolBar(QStringLiteral("MainToolbar"));
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setEnabled(false); // no customisation
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->addWidget(flexibleSpace());
    toolbar->addWidget(toolbarItem(ToolbarID::open));
    toolbar->addWidget(fixedSpace());
    for (const QString& identifier : {ToolbarID::sort, ToolbarID::filter, ToolbarID::size, ToolbarID::search})
        toolbar->addWidget(toolbarItem(identifier));
    toolbar->addWidget(flexibleSpace());
    toolbar->addWidget(toolbarItem(ToolbarID::exportItem));
    m_window->addToolBar(Qt::TopToolBarArea, toolbar);
    m_window->setContextMenuPolicy(Qt::NoContextMenu);
    // The empty window says "按 ⌘O 打开": keep that true before the menu bar exists.
    auto* openShortcut = new QShortcut(QKeySequence::Open, m_window);
    connect(openShortcut, &QShortcut::activated, this, [self] {
        if (self)
            self->openFolderPanel();
    });

    if (!restored) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    if (m_sidebarVisible)
        m_splitView->setSizes({220, m_window->width() - 220});
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

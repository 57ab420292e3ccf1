#include "BrowserPanes.h"

#include <QGridLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

BrowserPanes::BrowserPanes(QWidget* parent)
    : DropView(parent)
    , m_splitView(new QSplitter(Qt::Horizontal))
    , m_sidebarContainer(new QWidget)
    , m_gridPane(new QWidget)
    , m_gridLayout(new QGridLayout(m_gridPane))
    , m_emptyLabel(new QLabel(QStringLiteral("将文件夹拖到这里\n或按 ⌘O 打开")))
    , m_footerLabel(new QLabel(QStringLiteral("将文件夹拖到这里，或按 ⌘O 打开")))
{
    auto* rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    m_splitView->setHandleWidth(1);
    m_splitView->setChildrenCollapsible(false);
    rootLayout->addWidget(m_splitView);

    m_sidebarContainer->setMinimumWidth(120);
    m_splitView->addWidget(m_sidebarContainer);
    m_splitView->addWidget(m_gridPane);
    m_splitView->setStretchFactor(1, 1);

    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(0);
    m_gridLayout->setRowStretch(0, 1);

    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setMaximumWidth(500);
    QFont emptyFont = m_emptyLabel->font();
    emptyFont.setPointSize(16);
    m_emptyLabel->setFont(emptyFont);
    m_emptyLabel->setForegroundRole(QPalette::PlaceholderText);
    m_gridLayout->addWidget(m_emptyLabel, 0, 0, Qt::AlignCenter);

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
    m_gridLayout->addWidget(footer, 1, 0);
}

void BrowserPanes::setGrid(QWidget* grid)
{
    m_gridLayout->addWidget(grid, 0, 0);
    m_emptyLabel->raise(); // the hint shows over the grid
}

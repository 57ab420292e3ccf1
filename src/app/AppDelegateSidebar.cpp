// The folder sidebar: its tree in the sidebar pane, and the command that shows or hides the pane.
#include "AppDelegate.h"

#include "sidebar/FolderSidebarController.h"

#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

void AppDelegate::buildSidebar()
{
    m_sidebarController = new FolderSidebarController(this);
    QPointer<AppDelegate> self(this);
    m_sidebarController->onSelectFolder = [self](const QString& folder) {
        if (self)
            self->loadDirectory(folder);
    };
    auto* layout = new QVBoxLayout(m_sidebarContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sidebarController->view());
}

void AppDelegate::toggleSidebar()
{
    m_sidebarVisible = !m_sidebarVisible;
    m_defaults.set(QStringLiteral("sidebarVisible"), m_sidebarVisible);
    m_sidebarContainer->setVisible(m_sidebarVisible);
    if (m_sidebarVisible)
        m_splitView->setSizes({sidebarWidth, m_splitView->width() - sidebarWidth});
}

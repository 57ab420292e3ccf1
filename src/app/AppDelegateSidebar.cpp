// The folder sidebar: its tree in the sidebar pane, the way up from the tree's
// root, and the command that shows or hides the pane.
#include "AppDelegate.h"

#include "CommandActions.h"
#include "sidebar/FolderSidebarController.h"

#include "platform/FilePath.h"

#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

void AppDelegate::buildSidebar()
{
    m_sidebarController = new FolderSidebarController(this);
    QPointer<AppDelegate> self(this);
    m_sidebarController->onOpenFolder = [self](const QString& folder) {
        if (self)
            self->loadDirectory(folder);
    };
    // Choosing a subfolder makes it the tree's root; this button leads back up.
    auto* up = new QToolButton;
    m_actions->openParent->setIcon(up->style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setDefaultAction(m_actions->openParent);
    up->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    up->setAutoRaise(true);
    up->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(m_sidebarContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up, 0, Qt::AlignLeft);
    layout->addWidget(m_sidebarController->view());
}

std::optional<QString> AppDelegate::parentFolder() const
{
    if (!m_currentDirectory)
        return std::nullopt;
    const QString folder = FilePath::absolute(*m_currentDirectory);
    if (folder == QLatin1String("/"))
        return std::nullopt;
    return FilePath::folderOf(folder);
}

void AppDelegate::openParentFolder()
{
    if (const std::optional<QString> parent = parentFolder())
        loadDirectory(*parent);
}

void AppDelegate::toggleSidebar()
{
    m_sidebarVisible = !m_sidebarVisible;
    m_settings.setSidebarVisible(m_sidebarVisible);
    m_sidebarContainer->setVisible(m_sidebarVisible);
    if (m_sidebarVisible)
        m_splitView->setSizes({sidebarWidth, m_splitView->width() - sidebarWidth});
}

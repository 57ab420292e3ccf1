#include "FolderSidebarController.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

FolderSidebarController::FolderSidebarController(QObject* parent)
    : QObject(parent)
    , m_view(new QTreeView)
{
    m_view->setObjectName(QStringLiteral("FolderSidebar"));
    m_view->setModel(&m_model);
    m_view->setHeaderHidden(true);
    m_view->setUniformRowHeights(true); // thousands of subfolders lay out without measuring each
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not on a selection change: arrowing through the tree would open every folder passed.
    connect(m_view, &QTreeView::clicked, this, &FolderSidebarController::open);
    m_view->installEventFilter(this);
}

FolderSidebarController::~FolderSidebarController()
{
    delete m_view; // unless the pane it was put into has already taken it
}

QTreeView* FolderSidebarController::view() const { return m_view; }

void FolderSidebarController::setRoot(const std::optional<QString>& folder)
{
    m_model.setRoot(folder);
    if (!folder || !m_view)
        return;
    const QModelIndex root = m_model.index(0, 0);
    m_view->selectionModel()->setCurrentIndex(root, QItemSelectionModel::ClearAndSelect);
    m_view->expand(root);
}

bool FolderSidebarController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            open(m_view->currentIndex());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FolderSidebarController::open(const QModelIndex& index)
{
    // Only subfolder rows have a parent; the root row is the open folder.
    if (index.parent().isValid() && onOpenFolder)
        onOpenFolder(m_model.folderAt(index));
}

QWidget* FolderSidebarController::makePane(QAction* up)
{
    // Choosing a subfolder makes it the tree's root; this button leads back up.
    auto* button = new QToolButton;
    up->setIcon(button->style()->standardIcon(QStyle::SP_FileDialogToParent));
    button->setDefaultAction(up);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);

    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button, 0, Qt::AlignLeft);
    layout->addWidget(view());
    return pane;
}

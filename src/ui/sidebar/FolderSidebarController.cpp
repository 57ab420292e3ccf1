#include "FolderSidebarController.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTreeView>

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
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
}

FolderSidebarController::~FolderSidebarController()
{
    delete m_view; // unless the pane it was put into has already taken it
}

QTreeView* FolderSidebarController::view() const { return m_view; }

void FolderSidebarController::setRoot(const std::optional<QString>& folder)
{
    const QScopedValueRollback suppress(m_suppressSelectionCallback, true);
    m_model.setRoot(folder);
    if (!folder || !m_view)
        return;
    const QModelIndex root = m_model.index(0, 0);
    m_view->selectionModel()->setCurrentIndex(root, QItemSelectionModel::ClearAndSelect);
    m_view->expand(root);
}

void FolderSidebarController::selectionChanged()
{
    if (m_suppressSelectionCallback || !onSelectFolder)
        return;
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        onSelectFolder(m_model.folderAt(selected.first()));
}

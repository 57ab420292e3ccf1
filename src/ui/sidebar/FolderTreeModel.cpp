/*
 * A lazy tree of folders. An invisible top node holds the one root row; each Node owns its
 * children and records its parent and row, so model indexes carry raw Node pointers. rowCount
 * starts list(), which reads a node's subfolders once on the concurrent queue and posts them to
 * the main thread, where insertChildren adds them as rows. A shared generation counter, bumped by
 * setRoot and the destructor, drops a reading made for a replaced tree, both before the read and
 * before the insert.
 */
#include "FolderTreeModel.h"

#include "folders/Subdirectories.h"
#include "platform/FilePath.h"
#include "platform/MainThread.h"

#include <QPointer>

#include <vector>

// `row` is the node's position in its parent's children. Children are only ever appended, so it
// stays right.
struct FolderTreeModel::Node {
    QString path;
    Node* parent = nullptr;
    int row = 0;
    bool listingStarted = false;
    std::vector<std::unique_ptr<Node>> children;

    Node* add(const QString& folder)
    {
        auto child = std::make_unique<Node>();
        child->path = folder;
        child->parent = this;
        child->row = int(children.size());
        children.push_back(std::move(child));
        return children.back().get();
    }
};

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_top(std::make_unique<Node>())
    , m_generation(std::make_shared<std::atomic<quint64>>(0))
    , m_queue(QStringLiteral("lumetta.folders"), WorkQueue::Kind::Concurrent)
{
    // Marked as listed, so rowCount never starts a read of the top node's empty path.
    m_top->listingStarted = true; // its one child is set, never read
}

FolderTreeModel::~FolderTreeModel()
{
    ++*m_generation; // readers still queued have nothing left to do
}

void FolderTreeModel::setRoot(const std::optional<QString>& folder)
{
    beginResetModel();
    // The bump comes with the clear, so pending readers holding pointers to the nodes freed here
    // fail their generation check and never touch them.
    ++*m_generation;
    m_top->children.clear();
    if (folder)
        m_top->add(*folder);
    endResetModel();
}

QString FolderTreeModel::folderAt(const QModelIndex& index) const
{
    const Node* node = nodeAt(index);
    // An invalid index maps to the top node, which has no folder: the result is an empty string.
    return node == m_top.get() ? QString() : node->path;
}

FolderTreeModel::Node* FolderTreeModel::nodeAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_top.get();
}

QModelIndex FolderTreeModel::indexOf(const Node* node) const
{
    // The top node maps to the invalid index, which views treat as the invisible root.
    return node == m_top.get() ? QModelIndex() : createIndex(node->row, 0, node);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeAt(parent);
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& index) const
{
    return index.isValid() ? indexOf(nodeAt(index)->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    Node* node = nodeAt(parent);
    // Asking for the count starts the read. The count stays 0 until the rows are inserted, and
    // hasChildren, built on it, shows no children until then either.
    list(node);
    return int(node->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // A root opened as "/" or "dir/" is named like the folder itself.
    const QString& path = nodeAt(index)->path;
    const QString name = FilePath::fileNameOf(FilePath::absolute(path));
    return FilePath::displayName(name.isEmpty() ? path : name);
}

void FolderTreeModel::list(Node* node) const
{
    if (node->listingStarted)
        return;
    node->listingStarted = true;
    // The node lives until the root changes, which also changes the generation.
    QPointer<FolderTreeModel> self(const_cast<FolderTreeModel*>(this));
    const quint64 generation = *m_generation;
    m_queue.async([self, node, generation, current = m_generation, folder = node->path] {
        // A reader whose root was replaced while it waited on the queue skips the disk read.
        if (*current != generation)
            return;
        const QStringList folders = Subdirectories::of(folder);
        MainThread::post([self, node, generation, folders] {
            // The generation is checked again on the main thread because the root may change
            // during the read; a match also means `node` has not been freed.
            if (self && *self->m_generation == generation)
                self->insertChildren(node, folders);
        });
    });
}

void FolderTreeModel::insertChildren(Node* node, const QStringList& folders)
{
    // An empty listing inserts nothing; beginInsertRows with a last row before the first is not
    // allowed.
    if (folders.isEmpty())
        return;
    // The node had no rows before, since it is listed once, so three folders become rows 0 to 2.
    beginInsertRows(indexOf(node), 0, int(folders.size()) - 1);
    for (const QString& folder : folders)
        node->add(folder);
    endInsertRows();
}

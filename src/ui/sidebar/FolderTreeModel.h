#pragma once

#include "platform/WorkQueue.h"

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

// The folder tree under one root folder. A folder's subfolders are read in the
// background when the view first asks about them, once per root, and arrive as
// inserted rows; until then the folder shows no children.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // The single top-level row; none empties the tree. Forgets every listing.
    void setRoot(const std::optional<QString>& folder);
    QString folderAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Node;

    Node* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    // Starts reading the node's subfolders unless that has begun already.
    void list(Node* node) const;
    void insertChildren(Node* node, const QStringList& folders);

    std::unique_ptr<Node> m_top; // invisible; its one child is the root row
    // Shared with the background readers, which skip work for a replaced root.
    std::shared_ptr<std::atomic<quint64>> m_generation;
    mutable WorkQueue m_queue;
};

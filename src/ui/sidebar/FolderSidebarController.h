#pragma once

#include "FolderTreeModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QTreeView;
class QWidget;

// The folder tree of the sidebar: the open folder as its one root row, its
// subfolders below it, level by level as rows are expanded. The arrow keys
// only move through the tree; a click on a row or Return asks the owner to
// open that folder.
class FolderSidebarController : public QObject {
    Q_OBJECT

public:
    explicit FolderSidebarController(QObject* parent = nullptr);
    ~FolderSidebarController() override;

    // Shows `folder` as the root row, selected and expanded, its subfolders read
    // afresh; none empties the tree. Selecting the root here opens nothing.
    void setRoot(const std::optional<QString>& folder);

    // The tree, for the owner to put into the sidebar pane.
    QTreeView* view() const;
    // The sidebar pane's content: a button for `up` (the way out of the tree's
    // root) over the tree.
    QWidget* makePane(QAction* up);

    // A subfolder was clicked, or Return was pressed on it. The root row is the
    // open folder already: choosing it opens nothing.
    std::function<void(const QString& folder)> onOpenFolder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(const QModelIndex& index);

    FolderTreeModel m_model;
    QPointer<QTreeView> m_view;
};

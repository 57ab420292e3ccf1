#pragma once

#include "FolderTreeModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTreeView;

// The folder tree of the sidebar: the open folder as its one root row, its
// subfolders below it, level by level as rows are expanded. Choosing a row asks
// the owner to open that folder.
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

    std::function<void(const QString& folder)> onSelectFolder;

private:
    void selectionChanged();

    FolderTreeModel m_model;
    QPointer<QTreeView> m_view;
    bool m_suppressSelectionCallback = false;
};

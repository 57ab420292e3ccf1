#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

// The window's content view: dropping a folder, or an image, opens a folder.
class DropView : public QWidget {
public:
    explicit DropView(QWidget* parent = nullptr);

    std::function<void(const QString& folder)> onDirectoryDrop;

    // The folder a drag would open: its first existing folder, else the folder
    // of its first image; none for anything else.
    static std::optional<QString> targetDirectory(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

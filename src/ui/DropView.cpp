#include "DropView.h"

#include "library/ImageItem.h"
#include "platform/FilePath.h"
#include "platform/FileStatus.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

DropView::DropView(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

std::optional<QString> DropView::targetDirectory(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    // Only file URLs are read: a web link riding along with a folder is ignored.
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(FilePath::fromURL(url));
    }
    for (const QString& path : paths) {
        if (FileStatus::isDirectoryAt(path))
            return path;
    }
    for (const QString& path : paths) {
        if (ImageItem::isSupportedImage(path))
            return FilePath::folderOf(path);
    }
    return std::nullopt;
}

// Entry and every move are judged like the drop, so the copy badge shows
// exactly for drags that open something.
void DropView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void DropView::dragMoveEvent(QDragMoveEvent* event)
{
    if (targetDirectory(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropView::dropEvent(QDropEvent* event)
{
    const std::optional<QString> folder = targetDirectory(event->mimeData());
    if (!folder) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (onDirectoryDrop)
        onDirectoryDrop(*folder);
}

/*
 * Builds the clipboard or drag payload for a list of files: each path becomes a file URL of its
 * exact bytes, stored as a URL list and, for copying, also as the file managers' copied-files
 * list.
 */
#include "Pasteboard.h"

#include "FilePath.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace Pasteboard {

QMimeData* fileURLData(const QList<QString>& paths, bool forCopy)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths)
        urls.append(FilePath::toURL(path));
    auto* data = new QMimeData;
    data->setUrls(urls);
    if (forCopy) {
        QByteArray copied("copy");
        for (const QUrl& url : urls)
            copied += '\n' + url.toEncoded();
        data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    }
    return data;
}

void writeFileURLs(const QList<QString>& paths)
{
    // The clipboard takes ownership of the new QMimeData.
    QGuiApplication::clipboard()->setMimeData(fileURLData(paths, true));
}

} // namespace Pasteboard

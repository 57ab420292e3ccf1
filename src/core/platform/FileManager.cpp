/*
 * Reveals files in the desktop file manager: ShowItems is sent asynchronously over the session
 * bus, and when the bus is missing or the call errors, the first path's folder is opened instead,
 * with failed called if that also fails.
 */
#include "FileManager.h"

#include "FilePath.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace FileManager {
namespace {

void openFolderOf(const QString& path, const std::function<void()>& failed)
{
    // absolute() comes first, so a bare name like "a.jpg" yields the working folder rather than
    // ".".
    if (!QDesktopServices::openUrl(FilePath::toURL(FilePath::folderOf(FilePath::absolute(path)))) && failed)
        failed();
}

} // namespace

void revealFiles(const QList<QString>& paths, std::function<void()> failed)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(FilePath::toURL(path).toString(QUrl::FullyEncoded));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(paths.first(), failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The watcher deletes itself once the reply arrives; the lambda holds its own copies of the
    // first path and the callback.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    const QString first = paths.first();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, first, failed] {
        if (watcher->isError())
            openFolderOf(first, failed);
        watcher->deleteLater();
    });
}

} // namespace FileManager

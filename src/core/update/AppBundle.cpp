/*
 * Finds the bundle the running executable sits in and reads facts from a bundle folder.
 * `runningPath` climbs two folders from the executable when they are named Contents and MacOS, and
 * `running` accepts the result only when it ends in ".app". The path helpers append fixed relative
 * paths to a bundle. `shortVersion` scans the bundle's Info.plist as a stream of XML events,
 * counting nesting depth so that it looks only at the top-level dictionary.
 */
#include "AppBundle.h"

#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>

namespace AppBundle {

QString runningPath()
{
    // /proc/self/exe: the real file, whatever link started it.
    const QString folder = FilePath::folderOf(QCoreApplication::applicationFilePath());
    const QString contents = FilePath::folderOf(folder);
    // Both names must match: an executable in X/MacOS whose parent is not named Contents yields
    // X/MacOS itself.
    if (FilePath::fileNameOf(folder) == QLatin1String("MacOS") && FilePath::fileNameOf(contents) == QLatin1String("Contents"))
        return FilePath::folderOf(contents);
    return folder;
}

std::optional<QString> running()
{
    const QString path = runningPath();
    if (!path.endsWith(QLatin1String(".app")))
        return std::nullopt;
    return path;
}

QString executablePath(const QString& bundle)
{
    return bundle + QStringLiteral("/Contents/MacOS/") + QLatin1String(executableName);
}

QString infoPlistPath(const QString& bundle) { return bundle + QStringLiteral("/Contents/Info.plist"); }

std::optional<QString> shortVersion(const QString& bundle)
{
    // A property list is small; more than this is not ours.
    QFile file;
    if (!NativeFile::openForReading(file, infoPlistPath(bundle)))
        return std::nullopt;
    const QByteArray bytes = file.read(1 << 20);
    // The top-level <dict>: <key>K</key> followed by its value element.
    QXmlStreamReader xml(bytes);
    int depth = 0;
    bool wanted = false;
    // On malformed XML the reader reports atEnd, so the loop stops and the result is none.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Depth 1 is <plist>, 2 its <dict>, 3 that dictionary's keys and values; deeper
            // elements, such as the entries of a nested <dict>, are passed over.
            if (depth != 3)
                continue;
            if (xml.name() == QLatin1String("key")) {
                wanted = xml.readElementText() == QLatin1String("CFBundleShortVersionString");
                // readElementText consumes the closing </key>, so no end event will undo this
                // element's increment.
                --depth;
            } else if (wanted) {
                // The element right after the wanted key decides: anything but <string>, say
                // <integer>, gives none.
                if (xml.name() != QLatin1String("string"))
                    return std::nullopt;
                const QString text = xml.readElementText();
                return xml.hasError() ? std::nullopt : std::optional<QString>(text);
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return std::nullopt;
}

} // namespace AppBundle

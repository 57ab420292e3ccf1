/*
 * Plans and runs the file work of an export. collectURLs builds the list: each item's files,
 * deduplicated by canonical path, then, when asked, the files of the source folders that share an
 * item's stem. copyFiles walks that list in order, taking each file's converted JPEG from
 * JPEGConversions when converting, or else a FileCopy, and names it through placeAtFreeName, which
 * tries numbered names until the StagedFile takes one. ExportSidecars, when used, narrows which
 * numbered names fit and copies the sidecars once the image has its name. All counts go into one
 * ExportResult.
 */
#include "ExportManager.h"

#include "fileops/EntryAt.h"
#include "fileops/ExportSidecars.h"
#include "fileops/FileCopy.h"
#include "fileops/FileNameLimit.h"
#include "fileops/JPEGConversions.h"
#include "platform/FilePath.h"
#include "platform/TypeRegistry.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString canonicalFolderOf(const QString& path)
{
    // collectURLs and isSourceFolder both compare folders in this one form, so folders reached by
    // different spellings of a path match.
    return FilePath::canonical(FilePath::folderOf(FilePath::absolute(path)));
}

bool isRegularFile(DIR* dir, const dirent* entry)
{
    // Some file systems leave d_type as DT_UNKNOWN; only then is the entry stat'ed, relative to
    // the open folder and without following a link, so a link to a file is never a candidate.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_REG;
    struct stat info {};
    return ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool isImageExtension(const QString& extension)
{
    // An empty extension never counts, whatever the two lists hold.
    return !extension.isEmpty()
        && (ImageItem::supportedExtensions().contains(extension) || TypeRegistry::isImageExtension(extension));
}

// The visible image files of a folder, sorted by their bytes so that the same
// folder always gives the same export. Empty when it cannot be listed.
QStringList partnerCandidates(const QString& folder)
{
    const auto close = [](DIR* dir) { ::closedir(dir); };
    const std::unique_ptr<DIR, decltype(close)> dir(::opendir(FilePath::toNative(folder).constData()), close);
    if (!dir)
        return {};
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        // Dot-names are hidden files and are skipped, as are folders, links and anything else not
        // a regular file.
        if (name.startsWith('.') || !isRegularFile(dir.get(), entry))
            continue;
        names.append(name.toByteArray());
    }
    // The raw bytes are sorted before any conversion to QString, so the order does not depend on
    // the order readdir returns.
    std::sort(names.begin(), names.end());
    QStringList candidates;
    for (const QByteArray& name : names) {
        const QString path = folder + QLatin1Char('/') + FilePath::fromNative(name);
        // The extension filter runs after sorting, so it only drops names and keeps their order.
        if (isImageExtension(ImageItem::lowerCasedExtension(path)))
            candidates.append(path);
    }
    return candidates;
}

QString lowerCasedStemOf(const QString& path)
{
    return ImageItem::fromFile(path, Timestamps::distantPast()).stem.toLower();
}

constexpr int progressReports = 100;

// The n-th name a file called `name` may take: `name` itself, then
// "base (n).ext", its base shortened when that would pass 255 bytes.
QString numberedName(const QString& name, int n)
{
    // Example: "IMG_1.CR2" with stem "IMG_1" gives "IMG_1.CR2" for n 1 and "IMG_1 (3).CR2" for n
    // 3; FileNameLimit::fitted keeps the number and extension whole and cuts only the base.
    if (n == 1)
        return name;
    const QString base = ImageItem::fromFile(name, Timestamps::distantPast()).stem;
    const QString extension = name.sliced(base.size()); // with its dot, or empty
    const QByteArray tail = FilePath::toNative(QStringLiteral(" (%1)").arg(n) + extension);
    return FilePath::fromNative(FileNameLimit::fitted(FilePath::toNative(base), tail));
}

// Gives `staged` the first free name from `name` on in `folder` (that `fits`,
// when given), going on past one that another program takes meanwhile. Empty
// when it cannot be placed.
QString placeAtFreeName(StagedFile& staged, const QString& folder, const QString& name,
                        const std::function<bool(const QString& name)>& fits = {})
{
    for (int n = 1;; ++n) {
        const QString candidateName = numberedName(name, n);
        const QString candidate = folder + QLatin1Char('/') + candidateName;
        // A name seen taken, or refused by `fits`, is skipped without placing anything; the lstat
        // test is only a hint, since place() itself refuses a name taken since then.
        if (EntryAt::exists(candidate) || (fits && !fits(candidateName)))
            continue;
        if (staged.place(candidate))
            return candidate;
        // Only EEXIST means the name was taken meanwhile; any other error, such as a full or
        // read-only folder, ends the search.
        if (errno != EEXIST)
            return {};
    }
}

} // namespace

namespace ExportManager {

QStringList collectURLs(const QList<ImageItem>& items, bool includePair, bool convertsToJPEG)
{
    QStringList urls;
    QSet<QString> seen;
    // Deduplicates by canonical path but keeps the url as given, so the first spelling seen is the
    // one copied.
    const auto addOnce = [&](const QString& url) {
        const QString canonical = FilePath::canonical(url);
        if (seen.contains(canonical))
            return;
        seen.insert(canonical);
        urls.append(url);
    };
    for (const ImageItem& item : items) {
        addOnce(item.url);
        if (!convertsToJPEG) {
            for (const QString& companion : item.companions)
                addOnce(companion);
        }
    }
    if (!includePair)
        return urls;

    // Folders in the order their first item comes, each listed once.
    QStringList folders;
    QHash<QString, QSet<QString>> stemsByFolder;
    for (const ImageItem& item : items) {
        // The key is canonical, so items reached through different spellings of one folder share
        // one entry and one listing.
        const QString folder = canonicalFolderOf(item.url);
        if (!stemsByFolder.contains(folder))
            folders.append(folder);
        // Stems are lowered here and in lowerCasedStemOf, so IMG_1 and img_1 match.
        stemsByFolder[folder].insert(item.stem.toLower());
    }
    for (const QString& folder : folders) {
        const QSet<QString>& stems = stemsByFolder[folder];
        for (const QString& candidate : partnerCandidates(folder)) {
            // A candidate that is already an item or a companion is dropped by addOnce.
            if (stems.contains(lowerCasedStemOf(candidate)))
                addOnce(candidate);
        }
    }
    return urls;
}

ExportResult copyFiles(const QStringList& urls, const QString& destination, bool convertToJPEG, bool withSidecars,
                       const std::function<bool()>& isCancelled, const std::function<void(int done, int total)>& progress)
{
    ExportResult result;
    result.destination = destination;
    const int total = int(urls.size());
    // Example: 250 files give step 2, so progress follows files 2, 4, ... 250; 50 files give step
    // 1. Below 100 files step is 1, and from 100 on, total / 100 is at least 1, so the modulo
    // never divides by zero.
    const int step = total < progressReports ? 1 : total / progressReports;
    std::optional<JPEGConversions> conversions;
    if (convertToJPEG)
        conversions.emplace(urls, destination);
    std::optional<ExportSidecars> sidecars;
    if (withSidecars)
        sidecars.emplace(destination);
    // done counts from 1, so it is the list index plus one and also the count passed to progress.
    for (int done = 1; done <= total; ++done) {
        if (isCancelled())
            break;
        const QString& source = urls[done - 1];
        const QString sourceName = FilePath::fileNameOf(source);
        const QString firstChoice = convertToJPEG
            ? ImageItem::fromFile(sourceName, Timestamps::distantPast()).stem + QStringLiteral(".jpg")
            : sourceName;
        // Waits for this file's conversion first: its name is chosen just
        // before it is placed, in list order.
        const std::shared_ptr<StagedFile> converted = convertToJPEG ? conversions->takeNext() : nullptr;
        // As planned; a file that could not be converted still counts the
        // numbered ".jpg" name it would have had.
        bool renamed = EntryAt::exists(destination + QLatin1Char('/') + firstChoice);
        // A converted file that cannot be placed also falls through to the plain copy below.
        QString placed = converted ? placeAtFreeName(*converted, destination, firstChoice) : QString();
        if (!placed.isEmpty()) {
            renamed = FilePath::fileNameOf(placed) != firstChoice;
        } else if (const std::unique_ptr<StagedFile> copy = FileCopy::copy(source, destination)) {
            const auto sidecarsFit = [&](const QString& name) { return !sidecars || sidecars->fit(source, name); };
            // The copy keeps the source's own name even when converting, since its conversion
            // failed; sidecarsFit rejects a number at which a sidecar name is held by anything but
            // this export's copy of it.
            placed = placeAtFreeName(*copy, destination, sourceName, sidecarsFit);
            // When converting, renamed is not recomputed from the copy's actual name.
            if (!convertToJPEG && !placed.isEmpty())
                renamed = FilePath::fileNameOf(placed) != firstChoice;
            if (sidecars && !placed.isEmpty())
                sidecars->copy(source, FilePath::fileNameOf(placed), result);
        }
        if (renamed)
            ++result.renamedCount;
        if (placed.isEmpty())
            ++result.failedCount;
        else
            ++result.copiedCount;
        // A cancel breaks out before this point, so no progress call follows it.
        if (done == total || done % step == 0)
            progress(done, total);
    }
    return result;
}

bool isSourceFolder(const QString& folder, const QList<ImageItem>& items)
{
    const QString destination = FilePath::canonical(folder);
    // One item in the folder is enough; an empty item list gives false.
    return std::any_of(items.begin(), items.end(),
                       [&](const ImageItem& item) { return canonicalFolderOf(item.url) == destination; });
}

} // namespace ExportManager

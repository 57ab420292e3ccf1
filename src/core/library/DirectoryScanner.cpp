#include "DirectoryScanner.h"

#include "platform/DirectoryWalk.h"
#include "platform/FilePath.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace DirectoryScanner {
namespace {

// `folder` + "/" + `name`; the scanned folder may already end with a slash.
QString joined(const QString& folder, const QString& name)
{
    const bool slash = !folder.endsWith(QLatin1Char('/'));
    QString path;
    path.reserve(folder.size() + qsizetype(slash) + name.size());
    path.append(folder);
    if (slash)
        path.append(QLatin1Char('/'));
    path.append(name);
    return path;
}

// Errors that say the process, not the folder, is out of something: the walk
// cannot go on, and a scan that went on without that folder would be wrong.
bool isResourceError(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

enum class Kind { folder, image, other };

struct Probe {
    Kind kind = Kind::other;
    Timestamp modified = Timestamps::distantPast();
};

// What an entry that may be an image or a folder is, by one statx relative to
// its folder (two for a symbolic link).
Probe probe(int folderFd, const char* name, bool nameIsImage)
{
    struct statx info {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MTIME,
                &info)
        != 0)
        return {}; // properties unreadable: left out
    const mode_t mode = info.stx_mode;
    if (S_ISDIR(mode))
        return {Kind::folder};
    if (!nameIsImage)
        return {};
    if (S_ISLNK(mode)) {
        // A link counts when its target is a regular file; the link keeps its own name.
        struct statx target {};
        if (::statx(folderFd, name, AT_STATX_DONT_SYNC, STATX_TYPE, &target) != 0 || !S_ISREG(target.stx_mode))
            return {};
    } else if (!S_ISREG(mode)) {
        return {};
    }
    return {Kind::image, (info.stx_mask & STATX_MTIME) ? Timestamps::fromUnix(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec)
                                                       : Timestamps::distantPast()};
}

ImageItem itemFor(const QString& folder, const char* name, Timestamp modified)
{
    // Most names are ASCII: appended as they are, with no text built in between.
    const std::size_t length = std::strlen(name);
    if (std::all_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const bool slash = !folder.endsWith(QLatin1Char('/'));
        QString path;
        path.reserve(folder.size() + qsizetype(slash) + qsizetype(length));
        path.append(folder);
        if (slash)
            path.append(QLatin1Char('/'));
        path.append(QLatin1StringView(name, qsizetype(length)));
        return ImageItem::fromFile(path, modified);
    }
    return ImageItem::fromFile(joined(folder, FilePath::fromNative(name)), modified);
}

class Walker {
public:
    explicit Walker(bool recursive) : m_recursive(recursive) {}

    ScanResult result;

    void walk(const QString& directory)
    {
        if (!m_walk.start(FilePath::toNative(directory)))
            throw std::system_error(errno, std::generic_category(), FilePath::toNative(directory).toStdString());
        result.directories.append(directory);
        if (m_recursive)
            walkTree(directory);
        else
            listFlat(directory);
    }

private:
    void listFlat(const QString& directory)
    {
        // The names of the entries that need a stat: images by name.
        std::vector<const char*> candidates;
        DirectoryWalk::Entry entry;
        while (m_walk.next(entry)) {
            // A folder of unknown type is left out after its stat, like any folder here.
            if (const std::optional<bool> nameIsImage = needsProbe(entry); nameIsImage && *nameIsImage)
                candidates.push_back(entry.name);
        }
        // A large folder is stat'ed and turned into items on all cores, in runs
        // of names; the runs are joined in listing order.
        constexpr std::size_t run = 4096;
        std::vector<QList<ImageItem>> runs((candidates.size() + run - 1) / run);
        std::vector<std::size_t> starts(runs.size());
        for (std::size_t i = 0; i < starts.size(); ++i)
            starts[i] = i * run;
        const int folderFd = m_walk.fd();
        QtConcurrent::blockingMap(starts, [&](std::size_t start) {
            const std::size_t end = std::min(start + run, candidates.size());
            QList<ImageItem>& items = runs[start / run];
            items.reserve(qsizetype(end - start));
            for (std::size_t i = start; i < end; ++i) {
                const Probe found = probe(folderFd, candidates[i], true);
                if (found.kind == Kind::image)
                    items.append(itemFor(directory, candidates[i], found.modified));
            }
        });
        qsizetype total = 0;
        for (const QList<ImageItem>& items : runs)
            total += items.size();
        result.items.reserve(total);
        for (QList<ImageItem>& items : runs)
            std::move(items.begin(), items.end(), std::back_inserter(result.items));
    }

    // Depth first, a folder before its contents, in listing order.
    void walkTree(const QString& directory)
    {
        // The path of every folder on the walk, shared with `directories`.
        std::vector<QString> folders{directory};
        DirectoryWalk::Entry entry;
        while (!m_walk.atEnd()) {
            if (!m_walk.next(entry)) {
                folders.pop_back();
                if (!m_walk.leave())
                    throw std::system_error(errno, std::generic_category(), "cannot return to a folder of the walk");
                continue;
            }
            if (entry.name[0] == '.') // hidden
                continue;
            Kind kind = entry.type == DT_DIR ? Kind::folder : Kind::other;
            if (const std::optional<bool> nameIsImage = needsProbe(entry)) {
                const Probe found = probe(m_walk.fd(), entry.name, *nameIsImage);
                kind = found.kind;
                if (kind == Kind::image)
                    result.items.append(itemFor(folders.back(), entry.name, found.modified));
            }
            if (kind == Kind::folder)
                descend(entry.name, folders);
        }
    }

    // Decides by type and name first, so most entries that are not images never
    // cost a stat: nothing when the entry needs none, else whether its name is an
    // image's. Hidden entries, folders and other types need none.
    std::optional<bool> needsProbe(const DirectoryWalk::Entry& entry)
    {
        const unsigned char type = entry.type;
        if (entry.name[0] == '.' || (type != DT_UNKNOWN && type != DT_REG && type != DT_LNK))
            return std::nullopt;
        const bool nameIsImage = isImage(entry.name);
        if (!nameIsImage && type != DT_UNKNOWN)
            return std::nullopt;
        return nameIsImage;
    }

    void descend(const char* rawName, std::vector<QString>& folders)
    {
        const QString path = joined(folders.back(), FilePath::fromNative(rawName));
        result.directories.append(path);
        const int error = m_walk.enter(rawName);
        if (error == 0)
            folders.push_back(path);
        else if (isResourceError(error))
            throw std::system_error(error, std::generic_category(), FilePath::toNative(path).toStdString());
        // Otherwise an unreadable subfolder: listed but not walked.
    }

    // By the bytes of the extension: the answer for each extension is asked
    // once per scan, ASCII letters folded, before any text is built.
    bool isImage(const char* name)
    {
        const std::size_t length = std::strlen(name);
        const char* dot = static_cast<const char*>(::memrchr(name, '.', length));
        if (!dot || dot == name || dot + 1 == name + length)
            return false;
        std::string key(dot + 1, name + length);
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        const auto known = m_extensionAnswers.find(key);
        if (known != m_extensionAnswers.end())
            return known->second;
        const bool answer = ImageItem::isSupportedImage(FilePath::fromNative(name));
        m_extensionAnswers.emplace(std::move(key), answer);
        return answer;
    }

    bool m_recursive;
    DirectoryWalk m_walk;
    std::unordered_map<std::string, bool> m_extensionAnswers;
};

} // namespace

ScanResult scan(const QString& directory, bool recursive)
{
    Walker walker(recursive);
    walker.walk(directory);
    return std::move(walker.result);
}

} // namespace DirectoryScanner

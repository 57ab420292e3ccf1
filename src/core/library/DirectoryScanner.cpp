#include "DirectoryScanner.h"

#include "JobStack.h"

#include "platform/DirectoryWalk.h"
#include "platform/FilePath.h"
#include "platform/UniqueFd.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <memory>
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

// What an entry is, decided from the listing and the name first so that most
// entries that are not images never cost a stat. One per thread: it keeps the
// answer for each extension it met.
class EntryReader {
public:
    // Nothing when the entry needs no stat, else whether its name is an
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

    // Few descriptors, as a walk runs on each thread: deeper folders are
    // found again on the way back up.
    DirectoryWalk walk{4};

private:
    // By the bytes of the extension: the answer for each extension is asked
    // once, ASCII letters folded, before any text is built.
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

    std::unordered_map<std::string, bool> m_extensionAnswers;
};

// The images of one folder, in listing order.
QList<ImageItem> listFlat(EntryReader& reader, const QString& directory)
{
    // The names of the entries that need a stat: images by name.
    std::vector<const char*> candidates;
    DirectoryWalk::Entry entry;
    while (reader.walk.next(entry)) {
        // A folder of unknown type is left out after its stat, like any folder here.
        if (const std::optional<bool> nameIsImage = reader.needsProbe(entry); nameIsImage && *nameIsImage)
            candidates.push_back(entry.name);
    }
    // A large folder is stat'ed and turned into items on all cores, in runs
    // of names; the runs are joined in listing order.
    constexpr std::size_t run = 4096;
    std::vector<QList<ImageItem>> runs((candidates.size() + run - 1) / run);
    std::vector<std::size_t> starts(runs.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        starts[i] = i * run;
    const int folderFd = reader.walk.fd();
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
    QList<ImageItem> items;
    qsizetype total = 0;
    for (const QList<ImageItem>& part : runs)
        total += part.size();
    items.reserve(total);
    for (QList<ImageItem>& part : runs)
        std::move(part.begin(), part.end(), std::back_inserter(items));
    return items;
}

// What one folder of a recursive scan and the subfolders it walked itself
// hold, in walk order. The subfolders that got jobs of their own come in as
// parts of their own, joined in at the place they were met.
struct FolderPart {
    struct Sub {
        qsizetype itemsBefore;
        qsizetype directoriesBefore;
        std::unique_ptr<FolderPart> part;
    };

    QList<ImageItem> items;
    QList<QString> directories; // the subfolders met below this folder, not the folder itself
    std::vector<Sub> subs;
    // Why the walk could not go on past what is above; nothing follows it.
    std::optional<std::system_error> failure;

    // Appends everything to `result`, in walk order; throws the first failure met.
    void joinInto(ScanResult& result)
    {
        qsizetype item = 0;
        qsizetype directory = 0;
        const auto appendUpTo = [&](qsizetype itemEnd, qsizetype directoryEnd) {
            std::move(items.begin() + item, items.begin() + itemEnd, std::back_inserter(result.items));
            std::move(directories.begin() + directory, directories.begin() + directoryEnd,
                      std::back_inserter(result.directories));
            item = itemEnd;
            directory = directoryEnd;
        };
        for (Sub& sub : subs) {
            appendUpTo(sub.itemsBefore, sub.directoriesBefore);
            sub.part->joinInto(result);
        }
        appendUpTo(items.size(), directories.size());
        if (failure)
            throw *failure;
    }

    qsizetype itemCount() const
    {
        qsizetype count = items.size();
        for (const Sub& sub : subs)
            count += sub.part->itemCount();
        return count;
    }
};

// A folder open for the jobs of its subfolders, which open them relative to it.
using SharedFolder = std::shared_ptr<const UniqueFd>;

// The recursive walk, depth first, a folder before its contents, in listing
// order. Each folder down to `splitDepth` is listed by a job of its own, so
// that subtrees are walked on all cores; below that depth a job walks its
// whole subtree, with the few descriptors a walk of any depth needs. The
// parts are joined afterwards in the order a single walk would have met them.
class TreeWalk {
public:
    TreeWalk() : m_readers(std::size_t(std::min(QThread::idealThreadCount(), maxThreads))), m_jobs(int(m_readers.size()))
    {
    }

    ScanResult walk(const QString& directory)
    {
        // The calling thread is the jobs' thread 0: it lists the folder itself,
        // then works on the jobs of the subfolders beside the helpers.
        const QByteArray native = FilePath::toNative(directory);
        EntryReader& reader = m_readers.front();
        if (!reader.walk.start(native))
            throw std::system_error(errno, std::generic_category(), native.toStdString());
        walkFolder(reader, directory, m_root, 0);
        m_jobs.run();

        ScanResult result;
        result.items.reserve(m_root.itemCount());
        result.directories.append(directory);
        m_root.joinInto(result);
        return result;
    }

private:
    // Deep enough for any usual photo library; shallow enough that the
    // folders held open for the jobs below them stay few.
    static constexpr int splitDepth = 8;
    // Listing gains little from more; each thread holds a few descriptors.
    static constexpr int maxThreads = 16;

    // Opens the subfolder `name` of `parent` and walks it.
    void openFolder(SharedFolder parent, const QByteArray& name, const QString& path, FolderPart& part, int depth,
                    int thread)
    {
        if (m_failed.load(std::memory_order_relaxed))
            return; // the scan fails anyway
        EntryReader& reader = m_readers[std::size_t(thread)];
        const int fd = ::openat(parent->get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        const bool listed = fd >= 0 && reader.walk.start(fd);
        const int error = errno;
        parent.reset(); // the parent stays open only while subfolders wait for it
        if (listed)
            walkFolder(reader, path, part, depth);
        else if (isResourceError(error))
            fail(part, error, FilePath::toNative(path).toStdString());
        // Otherwise an unreadable subfolder: listed but not walked.
    }

    // Walks the folder `reader.walk` has just started on, at `path`.
    void walkFolder(EntryReader& reader, const QString& path, FolderPart& part, int depth)
    {
        DirectoryWalk& walk = reader.walk;
        const bool split = depth < splitDepth;
        SharedFolder shared; // this folder, once a subfolder needs it
        // The path of every folder on the walk.
        std::vector<QString> folders{path};
        DirectoryWalk::Entry entry;
        while (!walk.atEnd()) {
            if (!walk.next(entry)) {
                folders.pop_back();
                if (!walk.leave())
                    return fail(part, errno, "cannot return to a folder of the walk");
                continue;
            }
            if (entry.name[0] == '.') // hidden
                continue;
            Kind kind = entry.type == DT_DIR ? Kind::folder : Kind::other;
            if (const std::optional<bool> nameIsImage = reader.needsProbe(entry)) {
                const Probe found = probe(walk.fd(), entry.name, *nameIsImage);
                kind = found.kind;
                if (kind == Kind::image)
                    part.items.append(itemFor(folders.back(), entry.name, found.modified));
            }
            if (kind != Kind::folder)
                continue;
            const QString subfolder = joined(folders.back(), FilePath::fromNative(entry.name));
            part.directories.append(subfolder);
            if (split) {
                if (!shared) {
                    const int fd = ::fcntl(walk.fd(), F_DUPFD_CLOEXEC, 0);
                    if (fd < 0)
                        return fail(part, errno, FilePath::toNative(subfolder).toStdString());
                    shared = std::make_shared<const UniqueFd>(fd);
                }
                part.subs.push_back({part.items.size(), part.directories.size(), std::make_unique<FolderPart>()});
                m_jobs.push([this, shared, name = QByteArray(entry.name), subfolder,
                             target = part.subs.back().part.get(), depth](int thread) mutable {
                    openFolder(std::move(shared), name, subfolder, *target, depth + 1, thread);
                });
                continue;
            }
            const int error = walk.enter(entry.name);
            if (error == 0)
                folders.push_back(subfolder);
            else if (isResourceError(error))
                return fail(part, error, FilePath::toNative(subfolder).toStdString());
            // Otherwise an unreadable subfolder: listed but not walked.
        }
    }

    void fail(FolderPart& part, int error, const std::string& what)
    {
        part.failure.emplace(error, std::generic_category(), what);
        m_failed.store(true, std::memory_order_relaxed);
    }

    FolderPart m_root;
    std::vector<EntryReader> m_readers; // one per thread of the jobs
    std::atomic<bool> m_failed = false;
    // Last, so that its threads are over before what they work on goes.
    JobStack m_jobs;
};

} // namespace

ScanResult scan(const QString& directory, bool recursive)
{
    if (recursive)
        return TreeWalk().walk(directory);
    EntryReader reader;
    const QByteArray native = FilePath::toNative(directory);
    if (!reader.walk.start(native))
        throw std::system_error(errno, std::generic_category(), native.toStdString());
    return {listFlat(reader, directory), {directory}};
}

} // namespace DirectoryScanner

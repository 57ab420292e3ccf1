#include "DirectoryScanner.h"

#include "platform/FilePath.h"

#include <QHash>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace DirectoryScanner {
namespace {

// One open folder; closes itself.
class DirectoryHandle {
public:
    DirectoryHandle(int parentFd, const char* name)
    {
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            m_dir = ::fdopendir(fd);
            if (!m_dir)
                ::close(fd);
        }
    }
    ~DirectoryHandle()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int fd() const { return ::dirfd(m_dir); }
    dirent* next() { return ::readdir(m_dir); }

private:
    DIR* m_dir = nullptr;
};

class Walker {
public:
    explicit Walker(bool recursive) : m_recursive(recursive) {}

    ScanResult result;

    // Lists one open folder; in a recursive walk descends into its subfolders
    // as they come (depth first, a folder before its contents).
    void list(DirectoryHandle& dir, const QString& path)
    {
        const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        while (dirent* entry = dir.next()) {
            const char* rawName = entry->d_name;
            if (rawName[0] == '.') // hidden, and "." and ".."
                continue;
            const QString name = FilePath::fromNative(rawName);
            unsigned char type = entry->d_type;

            if (type == DT_DIR) {
                if (m_recursive)
                    descend(dir, rawName, prefix + name);
                continue;
            }
            // Decide by name first: most entries of a photo folder that are not
            // images never cost a stat.
            if (type != DT_UNKNOWN && type != DT_REG && type != DT_LNK)
                continue;
            const bool nameIsImage = isImage(name);
            if (!nameIsImage && type != DT_UNKNOWN)
                continue;

            struct statx info {};
            if (::statx(dir.fd(), rawName, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MTIME, &info) != 0)
                continue; // properties unreadable: left out
            const mode_t mode = info.stx_mode;
            if (S_ISDIR(mode)) {
                if (m_recursive)
                    descend(dir, rawName, prefix + name);
                continue;
            }
            if (!nameIsImage)
                continue;
            if (S_ISLNK(mode)) {
                // A link counts when its target is a regular file; the link keeps its own name.
                struct stat target {};
                if (::fstatat(dir.fd(), rawName, &target, 0) != 0 || !S_ISREG(target.st_mode))
                    continue;
            } else if (!S_ISREG(mode)) {
                continue;
            }
            const Timestamp modified = (info.stx_mask & STATX_MTIME)
                ? Timestamps::fromUnix(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec)
                : Timestamps::distantPast();
            result.items.append(ImageItem::fromFile(prefix + name, modified));
        }
    }

private:
    void descend(DirectoryHandle& parent, const char* rawName, const QString& path)
    {
        result.directories.append(path);
        DirectoryHandle child(parent.fd(), rawName);
        if (child.isOpen()) // an unreadable subfolder is listed but not walked
            list(child, path);
    }

    bool isImage(const QString& name)
    {
        // Few distinct extensions per folder: answer each once per scan.
        const QString extension = ImageItem::lowerCasedExtension(name);
        if (extension.isEmpty())
            return false;
        const auto known = m_extensionAnswers.constFind(extension);
        if (known != m_extensionAnswers.constEnd())
            return *known;
        const bool answer = ImageItem::isSupportedImage(name);
        m_extensionAnswers.insert(extension, answer);
        return answer;
    }

    bool m_recursive;
    QHash<QString, bool> m_extensionAnswers;
};

} // namespace

ScanResult scan(const QString& directory, bool recursive)
{
    const QByteArray native = FilePath::toNative(directory);
    DirectoryHandle root(AT_FDCWD, native.constData());
    if (!root.isOpen())
        throw std::system_error(errno, std::generic_category(), native.toStdString());
    Walker walker(recursive);
    walker.result.directories.append(directory);
    walker.list(root, directory);
    return std::move(walker.result);
}

} // namespace DirectoryScanner

#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

#include "platform/FilePath.h"
#include "platform/FolderTree.h"
#include "platform/Settings.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// The shared folder of real camera files; tests that need it skip when it is absent.
// A JPEG marker segment: FF, the marker, the length, the body.
inline QByteArray jpegSegment(char marker, const QByteArray& body)
{
    const qsizetype length = body.size() + 2;
    return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) + body;
}

inline QString corpusDir()
{
    const QString dir = qEnvironmentVariable("LUMETTA_CORPUS");
    return QDir(dir).exists() ? dir : QString();
}

inline QString corpusFile(const QString& name)
{
    const QString dir = corpusDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

// A small file of tests/fixtures, made for the tests and kept with them.
inline QString fixtureFile(const QString& name)
{
    return QStringLiteral(LUMETTA_FIXTURES "/") + name;
}

inline bool writeFile(const QString& path, const QByteArray& bytes = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes the entries of a table row under `root`: "f:name" a file holding its
// name, "d:name" a folder, "l:name>target" a symbolic link. Parent folders are
// made as needed.
inline bool makeEntries(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString name = entry.mid(2).section(QLatin1Char('>'), 0, 0);
        const QString path = root + QLatin1Char('/') + name;
        if (!QDir().mkpath(FilePath::folderOf(path)))
            return false;
        bool made = false;
        switch (entry.at(0).unicode()) {
        case 'd': made = QDir().mkpath(path); break;
        case 'f': made = writeFile(path, name.toUtf8()); break;
        case 'l': made = QFile::link(entry.section(QLatin1Char('>'), 1), path); break;
        }
        if (!made)
            return false;
    }
    return true;
}

// `check` as a user that folder permissions bind: here, or in a child that
// drops root's privileges (they do not bind root). Absent when they cannot be dropped.
inline std::optional<bool> asUnprivilegedUser(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped ? (check() ? 0 : 1) : 2);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return false;
    if (WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// Lowers this process's limit of open descriptors to `count` until restored
// or gone out of scope.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t count)
    {
        m_lowered = ::getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
        struct rlimit low = m_saved;
        low.rlim_cur = count;
        m_lowered = m_lowered && ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~DescriptorLimit() { restore(); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool isLowered() const { return m_lowered; }
    void restore()
    {
        if (std::exchange(m_lowered, false))
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    struct rlimit m_saved {};
    bool m_lowered = false;
};

// `names` as paths under `root`.
inline QStringList under(const QString& root, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths.append(root + QLatin1Char('/') + name);
    return paths;
}

// The user's settings file.
inline QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumetta/Lumetta.conf");
}

// Makes the next Settings read the settings file again, as the next start
// does: within one process Qt keeps the values it wrote, not what the file holds.
// Qt rereads a file whose time or size changed, so each call sets another time.
inline void rereadSettingsFile()
{
    static qint64 calls = 0;
    QFile file(settingsFile());
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + calls++), QFileDevice::FileModificationTime);
}

// A folder for many small folders: tmpfs when there is one, since ext4 on a
// discarding disk takes milliseconds per removed folder.
inline QString scratchBase()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// Makes `top` with a chain of `depth` folders "d" below it and an empty file
// `leaf` at the bottom, each made relative to its parent: the bottom's path is
// longer than PATH_MAX.
inline bool makeDeepTree(const QByteArray& top, int depth, const char* leaf)
{
    if (::mkdir(top.constData(), 0700) != 0)
        return false;
    int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        const int child = ::mkdirat(fd, "d", 0700) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = child;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, leaf, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(fd);
    return file >= 0 && ::close(file) == 0;
}

// Removes a folder tree by its bytes, at any depth. QDir cannot reach names
// that are not UTF-8; call this before such a QTemporaryDir goes out of scope.
inline void removeTree(const QString& path) { FolderTree::remove(path); }

// Settings as on a first launch, except that today's update check is done:
// the automatic one would start in the middle of a test, and while it runs
// the application is busy (undo, the Trash and export wait for it).
inline void freshSettings()
{
    Settings settings;
    settings.clear();
    settings.setLastUpdateCheck(double(QDateTime::currentSecsSinceEpoch()));
}

} // namespace TestSupport

#define LUMETTA_REQUIRE_CORPUS()                                                   \
    do {                                                                           \
        if (TestSupport::corpusDir().isEmpty())                                    \
            QSKIP("the shared image corpus (../shared/corpus) is not available");  \
    } while (false)

#include "StagedFile.h"

#include "platform/FilePath.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int maxNameAttempts = 100;

// Hidden, and a leftover after a crash says whose it was.
QByteArray candidateName(const QByteArray& folder)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + "/.lumetta-";
    for (int i = 0; i < 8; ++i)
        name += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return name + ".part";
}

// Without either of the other ways: the name is first taken with O_EXCL,
// then the finished file is renamed over that reservation, once the name is
// seen to hold it still. A name someone else took counts as taken.
bool renameOverReservation(const QByteArray& from, const QByteArray& to)
{
    const int fd = ::open(to.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat reserved {};
    const bool known = ::fstat(fd, &reserved) == 0;
    ::close(fd); // before the rename: FUSE keeps a replaced file that is open
    const auto stillOurs = [&] {
        struct stat there {};
        return known && ::lstat(to.constData(), &there) == 0 && there.st_dev == reserved.st_dev
            && there.st_ino == reserved.st_ino;
    };
    if (!stillOurs()) {
        errno = EEXIST;
        return false;
    }
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    const int error = errno;
    if (stillOurs())
        ::unlink(to.constData());
    errno = error;
    return false;
}

// rename() would replace a file that appeared at the target; these refuse.
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to, StagedFile::Way firstWay)
{
    if (firstWay <= StagedFile::Way::renameNoReplace) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
    }
    if (firstWay <= StagedFile::Way::hardLink) {
        // A link never replaces either; then the temporary name goes.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        if (errno != EPERM && errno != EOPNOTSUPP)
            return false;
    }
    return renameOverReservation(from, to);
}

} // namespace

StagedFile::StagedFile(const QString& folder)
{
    const QByteArray nativeFolder = FilePath::toNative(folder);
    for (int attempt = 0; attempt < maxNameAttempts && m_fd < 0; ++attempt) {
        QByteArray name = candidateName(nativeFolder);
        m_fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            m_name = std::move(name);
        else if (errno != EEXIST)
            return;
    }
}

StagedFile::~StagedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_name.isEmpty())
        ::unlink(m_name.constData());
}

QString StagedFile::path() const
{
    return FilePath::fromNative(m_name);
}

bool StagedFile::place(const QString& target)
{
    if (m_name.isEmpty())
        return false;
    if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0) {
        const int error = errno;
        ::unlink(std::exchange(m_name, {}).constData());
        errno = error;
        return false;
    }
    if (!renameWithoutReplacing(m_name, FilePath::toNative(target), m_firstWay))
        return false;
    m_name.clear();
    return true;
}

/*
 * Makes the temporary under random hidden names in the folder, opening with O_EXCL so an existing
 * file is never opened, and places it through NoReplaceRename. An empty m_name means there is no
 * temporary to remove, either because none was made or because it was placed; m_fd is closed by
 * the first place().
 */
#include "StagedFile.h"

#include "platform/FilePath.h"

#include <QRandomGenerator>

#include <cerrno>
#include <utility>

#include <fcntl.h>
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

} // namespace

StagedFile::StagedFile(const QString& folder)
{
    const QByteArray nativeFolder = FilePath::toNative(folder);
    // Only EEXIST tries another name, up to 100 times; any other error returns at once and leaves
    // the file invalid.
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
    if (!NoReplaceRename::rename(m_name, FilePath::toNative(target), m_firstWay))
        return false;
    // Cleared so that the destructor does not unlink the file under its final name.
    m_name.clear();
    return true;
}

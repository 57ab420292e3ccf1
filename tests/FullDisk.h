#pragma once

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace TestSupport {

// A small file system that a test fills up, so that writes fail as they do on
// a full memory card. Where mounting is permitted (root) it is a real tmpfs of
// `capacity` bytes. Elsewhere the kernel's file size limit stands in for it
// (RLIMIT_FSIZE, SIGXFSZ ignored): every regular file the process writes may
// grow to `capacity` bytes, after fill() to `bytesLeft`, and a write past that
// fails with EFBIG. Write the files a test starts from before fill().
class FullDisk {
public:
    explicit FullDisk(qint64 capacity)
        : m_capacity(capacity)
    {
        if (!m_dir.isValid())
            return;
        const QByteArray root = FilePath::toNative(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(capacity);
        m_mounted = ::mount("tmpfs", root.constData(), "tmpfs", 0, options.constData()) == 0;
        if (m_mounted) {
            qInfo("FullDisk: a tmpfs of %lld bytes", capacity);
        } else {
            qInfo("FullDisk: mounting is not permitted (%s); files are limited to %lld bytes by RLIMIT_FSIZE",
                  std::strerror(errno), capacity);
            m_limiting = ::getrlimit(RLIMIT_FSIZE, &m_savedLimit) == 0;
            if (m_limiting)
                m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        }
        m_valid = (m_mounted || (m_limiting && limitFileSize(capacity)))
            && ::mkdir(FilePath::toNative(path()).constData(), 0755) == 0;
    }

    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(FilePath::toNative(m_dir.path()).constData(), MNT_DETACH);
        if (m_limiting) {
            ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
            std::signal(SIGXFSZ, m_savedHandler);
        }
        removeTree(m_dir.path());
    }

    Q_DISABLE_COPY_MOVE(FullDisk)

    bool isValid() const { return m_valid; }

    // An empty folder on the small file system.
    QString path() const { return m_dir.path() + QStringLiteral("/files"); }

    // Uses up the space, so that only `bytesLeft` more bytes fit; tmpfs hands
    // out whole pages, so pass a multiple of the page size.
    bool fill(qint64 bytesLeft = 0)
    {
        if (!m_mounted)
            return limitFileSize(bytesLeft);
        const qint64 toFill = available() - bytesLeft;
        if (toFill < 0)
            return false;
        const QByteArray filler = FilePath::toNative(m_dir.path() + QStringLiteral("/.filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray zeros(toFill, '\0');
        const bool written = ::write(fd, zeros.constData(), zeros.size()) == zeros.size();
        ::close(fd);
        return written && available() == bytesLeft;
    }

    // Gives the space back, as when the user deletes files from the card.
    bool unfill()
    {
        if (!m_mounted)
            return limitFileSize(m_capacity);
        return ::unlink(FilePath::toNative(m_dir.path() + QStringLiteral("/.filler")).constData()) == 0;
    }

    // Remounts the file system read-only or writable again: a locked card.
    // Only a mounted tmpfs can; false elsewhere.
    bool setReadOnly(bool readOnly)
    {
        const QByteArray options = "size=" + QByteArray::number(m_capacity);
        return m_mounted
            && ::mount("tmpfs", FilePath::toNative(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | (readOnly ? MS_RDONLY : 0), options.constData()) == 0;
    }

private:
    qint64 available() const
    {
        struct statvfs info;
        if (::statvfs(FilePath::toNative(m_dir.path()).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

    bool limitFileSize(qint64 bytes) const
    {
        struct rlimit limit = m_savedLimit;
        limit.rlim_cur = rlim_t(bytes);
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

    QTemporaryDir m_dir;
    qint64 m_capacity;
    bool m_mounted = false;
    bool m_limiting = false;
    bool m_valid = false;
    struct rlimit m_savedLimit {};
    void (*m_savedHandler)(int) = SIG_DFL;
};

} // namespace TestSupport

#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <sys/vfs.h>

namespace TestSupport {

// A memory card formatted exFAT and mounted through FUSE, as a desktop mounts
// one with exfat-fuse: a file system with neither RENAME_NOREPLACE nor hard
// links. Needs mkfs.exfat and mount.exfat-fuse; as root those mount a block
// device, so the card's image goes through a loop device. isValid() is false
// where any of that is missing; the reason is logged.
class ExfatCard {
public:
    explicit ExfatCard(qint64 capacity = 16 << 20)
    {
        const QString image = m_dir.filePath(QStringLiteral("card.img"));
        QFile file(image);
        if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(capacity))
            return;
        file.close();
        if (!run(QStringLiteral("mkfs.exfat"), {image}))
            return;
        QString device = image;
        if (::geteuid() == 0) {
            if (!run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &m_loopDevice))
                return;
            device = m_loopDevice;
        }
        if (!QDir().mkpath(path()) || !run(QStringLiteral("mount.exfat-fuse"), {device, path()}))
            return;
        m_mounted = true;
        struct statfs info {};
        constexpr long fuseMagic = 0x65735546;
        m_valid = ::statfs(FilePath::toNative(path()).constData(), &info) == 0 && info.f_type == fuseMagic;
    }

    ~ExfatCard()
    {
        if (m_mounted && !run(QStringLiteral("umount"), {path()}))
            run(QStringLiteral("fusermount"), {QStringLiteral("-u"), path()});
        if (!m_loopDevice.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("--detach"), m_loopDevice});
    }

    Q_DISABLE_COPY_MOVE(ExfatCard)

    bool isValid() const { return m_valid; }
    // The card's top folder.
    QString path() const { return m_dir.filePath(QStringLiteral("card")); }

private:
    // Runs a tool to its end; its output, trimmed, into `output`.
    static bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        const bool ran = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (!ran)
            qInfo("ExfatCard: %s failed: %s %s", qPrintable(program), qPrintable(process.errorString()),
                  process.readAllStandardError().constData());
        else if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        return ran;
    }

    QTemporaryDir m_dir;
    QString m_loopDevice;
    bool m_mounted = false;
    bool m_valid = false;
};

} // namespace TestSupport

#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

#include "platform/FilePath.h"

#include <ftw.h>
#include <unistd.h>

namespace TestSupport {

// The shared folder of real camera files; tests that need it skip when it is absent.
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

inline bool writeFile(const QString& path, const QByteArray& bytes = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes the next QSettings read the settings file again, as the next start
// does: within one process Qt keeps the values it wrote, not what the file holds.
inline void rereadSettingsFile()
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               + QStringLiteral("/Lumetta/Lumetta.conf"));
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000), QFileDevice::FileModificationTime);
}

// Removes a folder tree by its bytes. QDir cannot reach names that are not
// UTF-8; call this before such a QTemporaryDir goes out of scope.
inline void removeTree(const QString& path)
{
    ::nftw(
        FilePath::toNative(path).constData(),
        [](const char* entry, const struct stat*, int, struct FTW*) {
            ::remove(entry);
            return 0;
        }, 16,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace TestSupport

#define LUMETTA_REQUIRE_CORPUS()                                                   \
    do {                                                                           \
        if (TestSupport::corpusDir().isEmpty())                                    \
            QSKIP("the shared image corpus (../shared/corpus) is not available");  \
    } while (false)

#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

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

} // namespace TestSupport

#define LUMETTA_REQUIRE_CORPUS()                                                   \
    do {                                                                           \
        if (TestSupport::corpusDir().isEmpty())                                    \
            QSKIP("the shared image corpus (../shared/corpus) is not available");  \
    } while (false)

#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>

// A file that bombs an image decoder, and the decoder processes of a process
// as /proc shows them.
namespace DecoderFixtures {

// A GIF whose logical screen is 13000 × 13000 pixels around a single pixel:
// a decoder that paints the screen wants 676 MB for it.
inline QByteArray screenBombGif()
{
    QByteArray bytes("GIF89a", 6);
    bytes.append("\xc8\x32\xc8\x32", 4);       // screen 13000 × 13000
    bytes.append("\x80\x00\x00", 3);           // a global table of two colours
    bytes.append("\xff\xff\xff\x00\x00\x00", 6);
    bytes.append("\x2c\0\0\0\0\x01\0\x01\0\0", 10); // one 1 × 1 frame at the origin
    bytes.append("\x02\x02\x44\x01\x00", 5);   // its LZW data
    bytes.append(';');
    return bytes;
}

// True while `pid` is a process that has not ended (a zombie has).
inline bool isAlive(pid_t pid);

// The children of process `pid` that have not ended, over all its threads.
inline QList<pid_t> childrenOf(pid_t pid)
{
    QList<pid_t> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : file.readAll().split(' ')) {
            const pid_t id = pid_t(child.trimmed().toInt());
            if (id > 0 && isAlive(id))
                children.append(id);
        }
    }
    return children;
}

inline bool isAlive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() && line[end + 2] != 'Z';
}

} // namespace DecoderFixtures

#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>

// Files that hang or bomb an image decoder, and the decoder processes of a
// process as /proc shows them.
namespace DecoderFixtures {

// A Leaf/Phase One raw header cut short: LibRaw's Phase One parser never
// returns from it (the way a truncated IIQ copy spins it).
inline QByteArray hangingRaw()
{
    QByteArray bytes("II*\0\x08\x0a\0\0IIIICwaR", 16);
    bytes.append(QByteArray("\x38\0\0\0", 4)); // the parser's table, at 8 + 0x38
    bytes.append("Leaf Credo 40", 13);
    bytes.append(QByteArray(64 - bytes.size(), '\0'));
    bytes.append(QByteArray("\x01\0\0\0\0\0\0\0", 8)); // one entry, then the end of the file
    return bytes;
}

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

// Writes `count` hanging raw files named hang-N.iiq into `folder`.
inline bool writeHangingRaws(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!TestSupport::writeFile(folder + QStringLiteral("/hang-%1.iiq").arg(i), hangingRaw()))
            return false;
    }
    return true;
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

#pragma once

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QSize>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files whose names are not UTF-8, as old archives and cameras leave them.
// They are made by their bytes: QFile and QDir cannot name them, and
// QTemporaryDir cannot remove them (use TestSupport::removeTree).
namespace LegacyNames {

// Three names QFile::decodeName turns into one ("caf�.jpg"): two in an 8-bit
// encoding and one really named with U+FFFD. Each holds its own picture.
struct Twin {
    QByteArray name;
    QSize size;
    QColor colour;
};

inline const QList<Twin>& twins()
{
    static const QList<Twin> list{
        {"caf\xe9.jpg", QSize(64, 48), Qt::red},
        {"caf\xe8.jpg", QSize(48, 64), Qt::green},
        {"caf\xef\xbf\xbd.jpg", QSize(96, 32), Qt::blue},
    };
    return list;
}

// A solid JPEG written at the exact bytes of `path`.
inline bool writeImage(const QByteArray& path, QSize size, const QColor& colour)
{
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return false;
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(&file, "JPG", 95);
}

// The three twins in `folder` (bytes), which is made when missing.
inline bool writeTwins(const QByteArray& folder)
{
    ::mkdir(folder.constData(), 0755);
    for (const Twin& twin : twins())
        if (!writeImage(folder + '/' + twin.name, twin.size, twin.colour))
            return false;
    return true;
}

// Whether a decoded pixel is (close to) the colour a twin was written with.
inline bool looksLike(QRgb pixel, const QColor& colour)
{
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green())
               + std::abs(qBlue(pixel) - colour.blue())
           < 60;
}

} // namespace LegacyNames

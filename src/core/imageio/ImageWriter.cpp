#include "imageio/ImageWriter.h"

#include "platform/NativeFile.h"

#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace {

bool write(const QImage& image, const QString& path, const char* format, int quality)
{
    if (image.isNull())
        return false;
    QFile file;
    if (!NativeFile::openForWriting(file, path))
        return false;
    QImageWriter writer(&file, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // The writer's success says nothing of bytes still buffered: a full disk
    // shows only when they are flushed.
    return writer.write(image) && file.flush();
}

} // namespace

namespace ImageWriter {

bool writeJPEG(const QImage& image, const QString& path, double quality)
{
    // JPEG has no alpha: flatten onto white rather than let transparent pixels turn black.
    if (image.hasAlphaChannel()) {
        QImage flattened(image.size(), QImage::Format_RGB32);
        flattened.fill(Qt::white);
        flattened.setColorSpace(image.colorSpace());
        QPainter(&flattened).drawImage(0, 0, image);
        return write(flattened, path, "jpeg", int(std::lround(quality * 100)));
    }
    return write(image, path, "jpeg", int(std::lround(quality * 100)));
}

bool writePNG(const QImage& image, const QString& path)
{
    return write(image, path, "png", -1);
}

bool hasAlpha(const QImage& image)
{
    return image.hasAlphaChannel();
}

} // namespace ImageWriter

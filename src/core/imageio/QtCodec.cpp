#include "imageio/QtCodec.h"

#include "imageio/DecodeLimits.h"
#include "imageio/ImageScaling.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>

namespace {

QByteArray qtFormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png: return "png";
    case ImageFormat::gif: return "gif";
    case ImageFormat::bmp: return "bmp";
    case ImageFormat::webp: return "webp";
    case ImageFormat::tiff: return "tiff";
    default: return {};
    }
}

// Qt's BMP reader knows the 40-, 108- and 124-byte info headers but not the 52- and
// 56-byte ones some tools write. Their colour masks sit where a 40-byte header with
// bit fields keeps them, so relabelling the header is enough (alpha mask ignored).
QByteArray readableBmp(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > DecodeLimits::maxFileBytes)
        return {};
    QByteArray bytes = file.readAll();
    constexpr qsizetype infoHeaderSize = 14;
    if (bytes.size() >= infoHeaderSize + 4) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + infoHeaderSize);
        if (size == 52 || size == 56)
            qToLittleEndian<quint32>(40, bytes.data() + infoHeaderSize);
    }
    return bytes;
}

// A reader over the file, or over a mended copy of it held by `buffer`.
void attach(QImageReader& reader, QBuffer& buffer, const QString& path, ImageFormat format)
{
    if (format == ImageFormat::bmp) {
        buffer.setData(readableBmp(path));
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(path);
    }
}

void configure(QImageReader& reader, ImageFormat format)
{
    reader.setFormat(qtFormatName(format));
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(int(DecodeLimits::maxDecoderBytes / (1024 * 1024)));
}

} // namespace

namespace QtCodec {

std::optional<QSize> storedSize(const QString& path, ImageFormat format)
{
    QImageReader reader;
    QBuffer buffer;
    attach(reader, buffer, path, format);
    configure(reader, format);
    const QSize size = reader.size();
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> decode(const QString& path, ImageFormat format, int minLongSide)
{
    QImageReader reader;
    QBuffer buffer;
    attach(reader, buffer, path, format);
    configure(reader, format);
    const QSize size = reader.size();
    if (size.isValid() && !DecodeLimits::allows(size))
        return std::nullopt;
    if (size.isValid() && minLongSide > 0 && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(ImageScaling::fitted(size, minLongSide));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace QtCodec

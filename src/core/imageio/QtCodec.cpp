#include "imageio/QtCodec.h"

#include "imageio/DecodeLimits.h"
#include "imageio/ImageScaling.h"
#include "platform/NativeFile.h"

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
QByteArray readableBmp(QFile& file)
{
    if (file.size() > DecodeLimits::maxFileBytes)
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

// A configured reader over the file opened by its bytes (QImageReader would
// open it by name), or over a mended copy of it.
struct Input {
    QFile file;
    QBuffer buffer;
    QImageReader reader; // last: gone before the devices it reads

    Input(const QString& path, ImageFormat format)
    {
        if (NativeFile::openForReading(file, path)) {
            if (format == ImageFormat::bmp) {
                buffer.setData(readableBmp(file));
                buffer.open(QIODevice::ReadOnly);
                reader.setDevice(&buffer);
            } else {
                reader.setDevice(&file);
            }
        }
        reader.setFormat(qtFormatName(format));
        reader.setDecideFormatFromContent(false);
        reader.setAutoTransform(false);
        reader.setAllocationLimit(int(DecodeLimits::maxDecoderBytes / (1024 * 1024)));
    }
};

} // namespace

namespace QtCodec {

std::optional<QSize> storedSize(const QString& path, ImageFormat format)
{
    Input input(path, format);
    const QSize size = input.reader.size();
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QImage> decode(const QString& path, ImageFormat format, int minLongSide)
{
    Input input(path, format);
    QImageReader& reader = input.reader;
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

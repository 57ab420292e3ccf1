#include "imageio/QtCodec.h"

#include "imageio/DecodeLimits.h"
#include "imageio/ImageScaling.h"
#include "library/ImageItem.h"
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
constexpr qsizetype bmpInfoHeaderAt = 14;

bool bmpNeedsMending(QFile& file)
{
    const QByteArray header = file.peek(bmpInfoHeaderAt + 4);
    if (header.size() < bmpInfoHeaderAt + 4)
        return false;
    const quint32 size = qFromLittleEndian<quint32>(header.constData() + bmpInfoHeaderAt);
    return size == 52 || size == 56;
}

QByteArray mendedBmp(QFile& file)
{
    if (file.size() > DecodeLimits::maxFileBytes)
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.size() >= bmpInfoHeaderAt + 4)
        qToLittleEndian<quint32>(40, bytes.data() + bmpInfoHeaderAt);
    return bytes;
}

// GIF's logical screen from its header: Qt's reader allocates a frame of that size
// whatever the frames inside it measure.
QSize gifScreen(QFile& file)
{
    const QByteArray header = file.peek(10);
    if (header.size() < 10)
        return {};
    return QSize(qFromLittleEndian<quint16>(header.constData() + 6), qFromLittleEndian<quint16>(header.constData() + 8));
}

// Formats Qt decodes only at full size and no camera writes.
bool decodedAtFullSizeOnly(ImageFormat format)
{
    return format == ImageFormat::gif || format == ImageFormat::other;
}

// A configured reader over the file opened by its bytes (QImageReader would
// open it by name), or over a mended copy of it.
struct Input {
    QFile file;
    QBuffer buffer;
    QImageReader reader; // last: gone before the devices it reads
    QSize gifScreenSize;

    Input(const QString& path, ImageFormat format)
    {
        if (NativeFile::openForReading(file, path)) {
            if (format == ImageFormat::gif)
                gifScreenSize = gifScreen(file);
            if (format == ImageFormat::bmp && bmpNeedsMending(file)) {
                buffer.setData(mendedBmp(file));
                buffer.open(QIODevice::ReadOnly);
                reader.setDevice(&buffer);
            } else {
                reader.setDevice(&file);
            }
        }
        // Other types: the reader the name suggests first, as some formats (TGA) carry
        // no signature; when it declines, the one that recognises the content.
        reader.setFormat(format == ImageFormat::other ? ImageItem::lowerCasedExtension(path).toLatin1()
                                                      : qtFormatName(format));
        reader.setDecideFormatFromContent(false);
        reader.setAutoTransform(false);
        reader.setAllocationLimit(int(DecodeLimits::maxDecoderBytes / (1024 * 1024)));
    }

    // What the decode will allocate, checked before Qt allocates it.
    bool fitsBudget(QSize size, ImageFormat format) const
    {
        if (!gifScreenSize.isEmpty() && !DecodeLimits::allowsFullDecode(gifScreenSize))
            return false;
        if (!size.isValid())
            return true;
        return decodedAtFullSizeOnly(format) ? DecodeLimits::allowsFullDecode(size) : DecodeLimits::allows(size);
    }
};

} // namespace

namespace QtCodec {

bool reads(const QString& path)
{
    Input input(path, ImageFormat::other);
    return input.reader.canRead();
}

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
    if (!input.fitsBudget(size, format))
        return std::nullopt;
    if (size.isValid() && minLongSide > 0 && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(ImageScaling::fitted(size, minLongSide));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace QtCodec

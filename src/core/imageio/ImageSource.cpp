/*
 * Opens an image file by sniffing its header, then sends size, property, decode and thumbnail
 * requests to the codec for the detected format. RAW details found while opening are kept in m_raw
 * and reused by rawInfo instead of opening the file again. After decoding, images are converted to
 * sRGB. The EXIF orientation is applied only for formats whose decoder does not already turn the
 * image upright.
 */
#include "imageio/ImageSource.h"

#include "imageio/ColorManagement.h"
#include "imageio/ExifReader.h"
#include "imageio/HeifCodec.h"
#include "imageio/ImageScaling.h"
#include "imageio/JpegCodec.h"
#include "imageio/JxlCodec.h"
#include "imageio/Orientation.h"
#include "imageio/QtCodec.h"
#include "imageio/RawCodec.h"
#include "library/ImageItem.h"
#include "platform/NativeFile.h"
#include "platform/TypeRegistry.h"

#include <QColorSpace>

namespace {

// Formats whose decoder turns the image upright itself.
bool decoderAppliesOrientation(ImageFormat format)
{
    return format == ImageFormat::heif || format == ImageFormat::jxl || format == ImageFormat::raw;
}

} // namespace

std::optional<ImageSource> ImageSource::open(const QString& path)
{
    QFile file;
    if (!NativeFile::openForReading(file, path))
        return std::nullopt;
    const QByteArray header = file.read(ImageFormats::headerLength);
    // Only the header is needed here; each codec later opens the path itself.
    file.close();
    std::optional<ImageFormat> format = ImageFormats::sniff(header);
    // TIFF-structured and headerless camera files are RAW when LibRaw says so.
    if ((!format || format == ImageFormat::tiff) && !header.isEmpty()) {
        if (std::optional<RawCodec::Info> raw = RawCodec::open(path))
            return ImageSource(path, ImageFormat::raw, std::move(raw));
    }
    // Any other type the system calls an image, when one of Qt's readers knows its content.
    if (!format && !header.isEmpty() && TypeRegistry::isImageExtension(ImageItem::lowerCasedExtension(path))
        && QtCodec::reads(path))
        format = ImageFormat::other;
    if (!format)
        return std::nullopt;
    return ImageSource(path, *format);
}

std::optional<QSize> ImageSource::storedSize() const
{
    switch (m_format) {
    case ImageFormat::jpeg: return JpegCodec::sizeOfFile(m_path);
    case ImageFormat::raw: {
        const std::optional<RawCodec::Info> raw = rawInfo();
        return raw ? std::optional<QSize>(raw->developedSize) : std::nullopt;
    }
    case ImageFormat::heif: return HeifCodec::storedSize(m_path);
    case ImageFormat::jxl: return JxlCodec::storedSize(m_path);
    default: return QtCodec::storedSize(m_path, m_format);
    }
}

std::optional<ImageProperties> ImageSource::properties() const
{
    ExifReader::Tags tags = ExifReader::read(m_path);
    const std::optional<QSize> size = storedSize();
    // Absent only when neither a size nor any tag is known; the EXIF pixel size is always replaced
    // by the decoder's stored size.
    if (!size && tags.empty())
        return std::nullopt;
    tags.properties.pixelSize = size;
    return std::move(tags.properties);
}

// minLongSide reaches only the JPEG, RAW and Qt codecs; HEIF and JPEG XL always decode at full
// size.
std::optional<QImage> ImageSource::decode(int minLongSide) const
{
    switch (m_format) {
    case ImageFormat::jpeg: return JpegCodec::decodeFile(m_path, minLongSide);
    case ImageFormat::raw: {
        const std::optional<RawCodec::Info> raw = rawInfo();
        return raw ? RawCodec::decode(m_path, *raw, minLongSide) : std::nullopt;
    }
    case ImageFormat::heif: return HeifCodec::decode(m_path);
    case ImageFormat::jxl: return JxlCodec::decode(m_path);
    default: return QtCodec::decode(m_path, m_format, minLongSide);
    }
}

std::optional<QImage> ImageSource::thumbnail(int maxPixelSize) const
{
    if (maxPixelSize <= 0)
        return std::nullopt;
    // The decode may come out larger than maxPixelSize, so fitLongSide brings its long side down
    // to that limit.
    const std::optional<QImage> decoded = decode(maxPixelSize);
    if (!decoded)
        return std::nullopt;
    // Downscale first, then convert and turn: both cost less on the small image.
    QImage fitted = ImageScaling::fitLongSide(*decoded, maxPixelSize);
    // HEIF, JPEG XL and RAW images are already upright, so EXIF is not read and only the colour
    // conversion is done.
    if (decoderAppliesOrientation(m_format))
        return ColorManagement::toSRGB(std::move(fitted));
    return managedAndTurned(std::move(fitted), ExifReader::read(m_path));
}

QImage ImageSource::managedAndTurned(QImage decoded, const ExifReader::Tags& tags)
{
    // The Adobe RGB tag is used only when the decoder attached no colour space. A missing
    // orientation counts as 1, meaning no turn.
    if (tags.adobeRgb && !decoded.colorSpace().isValid())
        decoded.setColorSpace(QColorSpace::AdobeRgb);
    return Orientation::applied(ColorManagement::toSRGB(std::move(decoded)), tags.properties.orientation.value_or(1));
}

std::optional<QSize> ImageSource::uprightSize() const
{
    const std::optional<ImageProperties> found = properties();
    if (!found || !found->pixelSize || found->pixelSize->isEmpty())
        return std::nullopt;
    // RAW developers report their output size already upright.
    if (m_format == ImageFormat::raw)
        return *found->pixelSize;
    // For example, a 6000×4000 image with an orientation that swaps the axes reports 4000×6000.
    return Orientation::uprightSize(*found->pixelSize, found->orientation.value_or(1));
}

std::optional<QImage> ImageSource::region(const QRect& upright) const
{
    // Only JPEG supports region decoding; every other format gets no result.
    if (m_format != ImageFormat::jpeg)
        return std::nullopt;
    const std::optional<QSize> stored = storedSize();
    if (!stored)
        return std::nullopt;
    const ExifReader::Tags tags = ExifReader::read(m_path);
    // The requested upright rectangle is mapped back into the stored image's coordinates. The
    // decoded piece is then colour-managed and turned so that it matches the upright view.
    std::optional<QImage> decoded = JpegCodec::decodeFileRegion(
        m_path, Orientation::storedRect(upright, *stored, tags.properties.orientation.value_or(1)));
    if (!decoded)
        return std::nullopt;
    return managedAndTurned(std::move(*decoded), tags);
}

std::optional<RawCodec::Info> ImageSource::rawInfo() const
{
    if (m_format != ImageFormat::raw)
        return std::nullopt;
    // This reuses the details from open() when they exist; otherwise LibRaw opens the file again.
    return m_raw ? m_raw : RawCodec::open(m_path);
}

std::optional<QImage> ImageSource::image() const
{
    // A full-size decode converted to sRGB; a failed decode stays absent.
    std::optional<QImage> decoded = decode(0);
    if (decoded)
        *decoded = ColorManagement::toSRGB(std::move(*decoded));
    return decoded;
}

#include "imageio/QuickPicture.h"

#include "imageio/ColorManagement.h"
#include "imageio/ExifReader.h"
#include "imageio/HeifCodec.h"
#include "imageio/JpegCodec.h"
#include "imageio/Orientation.h"
#include "platform/FilePath.h"

#include <exiv2/exiv2.hpp>

#include <cmath>

namespace {

// Proportions closer than this are the same frame, rounded to whole pixels.
constexpr double sameProportions = 0.02;

// The centre of `image` with the proportions of `frame`: what is left once
// the bands a camera pads the thumbnail with are cut away.
QImage cutTo(const QImage& image, QSize frame)
{
    if (frame.isEmpty() || image.isNull())
        return image;
    const double wanted = double(frame.width()) / frame.height();
    const double actual = double(image.width()) / image.height();
    if (std::abs(wanted / actual - 1) < sameProportions)
        return image;
    const QSize kept = frame.scaled(image.size(), Qt::KeepAspectRatio);
    return image.copy(QRect(QPoint((image.width() - kept.width()) / 2, (image.height() - kept.height()) / 2), kept));
}

int orientationOf(const Exiv2::ExifData& data)
{
    const auto found = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    return found != data.end() && found->count() > 0 ? int(found->toLong()) : 1;
}

// The smallest embedded JPEG that decodes, as stored, cut to the proportions
// of `frame`, else of the largest preview: what a RAW's thumbnail is made
// from. exiv2 lists the previews from the smallest up.
std::optional<QImage> smallestPreview(Exiv2::Image& image, QSize frame, int minLongSide)
{
    Exiv2::PreviewManager previews(image);
    const Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
    if (frame.isEmpty() && !list.empty())
        frame = QSize(int(list.back().width_), int(list.back().height_));
    for (const Exiv2::PreviewProperties& properties : list) {
        if (properties.mimeType_ != "image/jpeg")
            continue;
        const Exiv2::PreviewImage preview = previews.getPreviewImage(properties);
        const QByteArrayView bytes(reinterpret_cast<const char*>(preview.pData()), qsizetype(preview.size()));
        if (const std::optional<QImage> decoded = JpegCodec::decode(bytes, minLongSide))
            return cutTo(*decoded, frame);
    }
    return std::nullopt;
}

} // namespace

namespace QuickPicture {

std::optional<QImage> read(const QString& path, int side)
{
    ExifReader::initialize();
    try {
        const auto image = Exiv2::ImageFactory::open(FilePath::toNative(path).toStdString());
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        const std::string type = image->mimeType();
        // libheif stands the item upright itself.
        if (type == "image/heif" || type == "image/avif")
            return HeifCodec::thumbnailItem(path, 0);
        // A JPEG's frame header gives its main image's size; a RAW's may not.
        const QSize frame = type == "image/jpeg" ? QSize(int(image->pixelWidth()), int(image->pixelHeight())) : QSize();
        const std::optional<QImage> picture = smallestPreview(*image, frame, 2 * side);
        if (!picture)
            return std::nullopt;
        return ColorManagement::toSRGB(Orientation::applied(*picture, orientationOf(image->exifData())));
    } catch (const std::exception&) {
        // Damaged metadata carries no picture; exiv2's errors derive from std::exception.
        return std::nullopt;
    }
}

} // namespace QuickPicture

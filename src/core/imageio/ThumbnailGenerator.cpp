#include "imageio/ThumbnailGenerator.h"

#include "imageio/ColorManagement.h"
#include "imageio/HeifCodec.h"
#include "imageio/ImageProperties.h"
#include "imageio/ImageScaling.h"
#include "imageio/ImageSource.h"
#include "imageio/RawCodec.h"

#include <algorithm>

namespace {

// Panoramas would otherwise make thumbnails many times the cell's width.
constexpr int longSideCapFactor = 4;

// An already upright image brought to cover `side` on its shorter side, in sRGB.
QImage covering(const QImage& image, int side)
{
    return ColorManagement::toSRGB(
        ImageScaling::fitLongSide(image, ImageScaling::longSideCovering(image.size(), side, side * longSideCapFactor)));
}

std::optional<QImage> fromEmbeddedImage(const ImageSource& source, int side)
{
    // A preview or thumbnail item is used only when it covers the cell; else the
    // full image is worth its cost.
    std::optional<QImage> image;
    if (source.format() == ImageFormat::raw)
        image = RawCodec::embeddedPreview(source.path(), side);
    else if (source.format() == ImageFormat::heif)
        image = HeifCodec::thumbnailItem(source.path(), side);
    if (!image || std::min(image->width(), image->height()) < side)
        return std::nullopt;
    return covering(*image, side);
}

} // namespace

namespace ThumbnailGenerator {

std::optional<QImage> generate(const QString& path, int bucket, double scale)
{
    const int side = int(bucket * scale);
    const std::optional<ImageSource> source = side > 0 ? ImageSource::open(path) : std::nullopt;
    if (!source)
        return std::nullopt;
    if (std::optional<QImage> embedded = fromEmbeddedImage(*source, side))
        return embedded;

    // The longer side that lets the shorter one cover the cell, from the stored
    // size (turning swaps the sides, not their lengths).
    const std::optional<QVariantMap> properties = source->properties();
    const QSize stored = properties ? QSize(properties->value(ImageProperties::pixelWidth).toInt(),
                                            properties->value(ImageProperties::pixelHeight).toInt())
                                    : QSize();
    const int maxPixelSize = ImageScaling::longSideCovering(stored, side, side * longSideCapFactor);
    if (std::optional<QImage> image = source->thumbnail(maxPixelSize))
        return image;
    // A damaged RAW that will not develop may still carry a small usable preview.
    if (source->format() == ImageFormat::raw) {
        if (std::optional<QImage> preview = RawCodec::embeddedPreview(path, side))
            return ColorManagement::toSRGB(ImageScaling::fitLongSide(*preview, maxPixelSize));
    }
    return std::nullopt;
}

} // namespace ThumbnailGenerator

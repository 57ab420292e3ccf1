#include "imageio/ThumbnailGenerator.h"

#include "analysis/MeasuresNote.h"
#include "imageio/ColorManagement.h"
#include "imageio/HeifCodec.h"
#include "imageio/ImageScaling.h"
#include "imageio/ImageSource.h"
#include "imageio/RawCodec.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Panoramas would otherwise make thumbnails many times the cell's width.
constexpr int longSideCapFactor = 4;

// An embedded preview decoded at a DCT scale overshoots the cell by less than one
// scale step (at most 5/4): resampling it by so little costs more than its extra
// pixels, so it is kept as decoded.
constexpr double keptOvershoot = 1.25;

// An already upright image brought to cover `side` on its shorter side, in sRGB.
// Handed over whole: an image kept as decoded is then not copied on the way.
QImage covering(QImage image, int side)
{
    const int shortSide = std::min(image.width(), image.height());
    const int longSide = std::max(image.width(), image.height());
    const int fitted = shortSide <= side * keptOvershoot && longSide <= side * longSideCapFactor
        ? 0
        : ImageScaling::longSideCovering(image.size(), side, side * longSideCapFactor);
    return ColorManagement::toSRGB(ImageScaling::fitLongSide(std::move(image), fitted));
}

// A preview or thumbnail item is used only when it covers the cell; else the
// full image is worth its cost. `decodeSide` (at least `side`) is what the
// decode should cover where the preview is larger.
std::optional<QImage> embeddedImage(const ImageSource& source, int side, int decodeSide)
{
    std::optional<QImage> image;
    if (const std::optional<RawCodec::Info> raw = source.rawInfo())
        image = RawCodec::embeddedPreview(source.path(), *raw, decodeSide);
    else if (source.format() == ImageFormat::heif)
        image = HeifCodec::thumbnailItem(source.path(), decodeSide);
    if (!image || std::min(image->width(), image->height()) < side)
        return std::nullopt;
    return image;
}

// The thumbnail made from `decoded`, measured first when asked. The note goes
// on an image no one else holds, so adding it copies no pixels.
QImage finished(QImage decoded, int side, bool measure)
{
    const std::optional<ImageMeasures> measures = measure ? std::optional(ImageMeasures::of(decoded)) : std::nullopt;
    QImage thumbnail = covering(std::move(decoded), side);
    if (measures)
        MeasuresNote::attach(thumbnail, *measures);
    return thumbnail;
}

} // namespace

namespace ThumbnailGenerator {

std::optional<QImage> generate(const QString& path, int bucket, double scale, bool measure)
{
    const int side = int(bucket * scale);
    const std::optional<ImageSource> source = side > 0 ? ImageSource::open(path) : std::nullopt;
    if (!source)
        return std::nullopt;
    // Measures want about the working size on the longer side: a 3:2 frame's shorter side.
    const int decodeSide = measure ? std::max(side, ImageMeasures::decodedSize * 2 / 3) : side;
    if (std::optional<QImage> embedded = embeddedImage(*source, side, decodeSide))
        return finished(std::move(*embedded), side, measure);

    // The longer side that lets the shorter one cover the cell, from the stored
    // size (turning swaps the sides, not their lengths).
    const std::optional<ImageProperties> properties = source->properties();
    const QSize stored = properties ? properties->pixelSize.value_or(QSize()) : QSize();
    const int maxPixelSize = ImageScaling::longSideCovering(stored, side, side * longSideCapFactor);
    if (std::optional<QImage> image = source->thumbnail(measure ? std::max(maxPixelSize, ImageMeasures::decodedSize) : maxPixelSize))
        return measure ? finished(std::move(*image), side, measure) : image;
    // A damaged RAW that will not develop may still carry a small usable preview.
    if (const std::optional<RawCodec::Info> raw = source->rawInfo()) {
        if (std::optional<QImage> preview = RawCodec::embeddedPreview(path, *raw, side))
            return ColorManagement::toSRGB(ImageScaling::fitLongSide(*preview, maxPixelSize));
    }
    return std::nullopt;
}

std::optional<QImage> embeddedThumbnail(const QString& path, int side)
{
    const std::optional<ImageSource> source = side > 0 ? ImageSource::open(path) : std::nullopt;
    if (!source)
        return std::nullopt;
    if (std::optional<QImage> embedded = embeddedImage(*source, side, side))
        return covering(std::move(*embedded), side);
    return std::nullopt;
}

std::optional<QImage> imageIOThumbnail(const QString& path, int bucket, double scale)
{
    const std::optional<ImageSource> source = ImageSource::open(path);
    if (!source)
        return std::nullopt;
    return source->thumbnail(static_cast<int>(scale * bucket));
}

} // namespace ThumbnailGenerator

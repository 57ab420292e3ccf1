#include "imageio/ScreenImage.h"

#include "imageio/ImageScaling.h"
#include "imageio/ImageSource.h"
#include "imageio/RawCodec.h"

#include <algorithm>

namespace {

// `image` scaled down, if needed, to fit inside `target`.
QImage fitInside(const QImage& image, QSize target)
{
    const QSize fitted = image.size().scaled(target, Qt::KeepAspectRatio);
    if (fitted.width() >= image.width() && fitted.height() >= image.height())
        return ImageScaling::fitLongSide(image, 0);
    return ImageScaling::fitLongSide(image, std::max(fitted.width(), fitted.height()));
}

// The camera's own preview when it is at least as sharp on screen as a develop would be.
std::optional<QImage> rawPreview(const QString& path, const RawCodec::Info& raw, QSize target)
{
    const std::optional<QImage> preview = RawCodec::embeddedPreview(path, raw, std::min(target.width(), target.height()));
    if (!preview || preview->isNull())
        return std::nullopt;
    const bool fillsTarget = preview->width() >= target.width() || preview->height() >= target.height();
    const QSize developed = raw.developedSize;
    const bool asLargeAsDevelop =
        std::max(preview->width(), preview->height()) >= std::max(developed.width(), developed.height());
    if (!fillsTarget && !asLargeAsDevelop)
        return std::nullopt;
    return fitInside(*preview, target);
}

} // namespace

namespace ScreenImage {

std::optional<QImage> decode(const QString& path, QSize target)
{
    if (target.isEmpty())
        return std::nullopt;
    const std::optional<ImageSource> source = ImageSource::open(path);
    if (!source)
        return std::nullopt;
    if (const std::optional<RawCodec::Info> raw = source->rawInfo()) {
        if (std::optional<QImage> preview = rawPreview(path, *raw, target))
            return preview;
    }
    // The longer side of the fit; without a known size the target's longer side.
    int longSide = std::max(target.width(), target.height());
    if (const std::optional<QSize> size = source->uprightSize()) {
        const QSize fitted = size->scaled(target, Qt::KeepAspectRatio);
        longSide = std::min(std::max(fitted.width(), fitted.height()), std::max(size->width(), size->height()));
    }
    const std::optional<QImage> image = source->thumbnail(std::max(longSide, 1));
    if (!image || image->isNull())
        return std::nullopt;
    // A size the file misreported must not make the image overflow the screen.
    return fitInside(*image, target);
}

} // namespace ScreenImage

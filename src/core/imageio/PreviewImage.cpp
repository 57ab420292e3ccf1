/*
 * Opens the file as an ImageSource and asks it for a thumbnail.
 */
#include "imageio/PreviewImage.h"

#include "imageio/ImageSource.h"

#include <limits>

namespace PreviewImage {

std::optional<QImage> decode(const QString& path, int maxPixelSize)
{
    const std::optional<ImageSource> source = ImageSource::open(path);
    if (!source)
        return std::nullopt;
    // Zero or negative sizes pass INT_MAX, which sets no practical bound.
    return source->thumbnail(maxPixelSize > 0 ? maxPixelSize : std::numeric_limits<int>::max());
}

} // namespace PreviewImage

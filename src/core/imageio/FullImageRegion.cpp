/*
 * Decodes the part of a JPEG around a spot at full size and carries where that part lies through a
 * QImage. decode places the requested rectangle inside the upright image and reads only that
 * region. tagged writes the offset and full size into a text entry of the pixels. fromTagged reads
 * them back on the other side of the decoder processes and refuses any placement that would put
 * the pixels outside the full image.
 */
#include "imageio/FullImageRegion.h"

#include "imageio/ImageSource.h"

#include <QRect>

#include <algorithm>

namespace {

const QString placementKey = QStringLiteral("lumetta-region");

// `size` around `center` in an image of `full`, as far inside it as it fits.
QRect placed(QPointF center, QSize size, QSize full)
{
    // Bounding first keeps the clamp ranges below non-negative. For example, with full 4000×3000,
    // size 1000×800 and center (0.95, 0.5), x = 3800 − 500 = 3300 is clamped to 3000, while y =
    // 1500 − 400 = 1100 stays.
    const QSize bounded = size.boundedTo(full);
    const QPoint topLeft(qRound(center.x() * full.width() - bounded.width() / 2.0),
                         qRound(center.y() * full.height() - bounded.height() / 2.0));
    return QRect(QPoint(std::clamp(topLeft.x(), 0, full.width() - bounded.width()),
                        std::clamp(topLeft.y(), 0, full.height() - bounded.height())),
                 bounded);
}

} // namespace

std::optional<FullImageRegion> FullImageRegion::decode(const QString& path, QPointF center, QSize size)
{
    const std::optional<ImageSource> source = ImageSource::open(path);
    if (!source || source->format() != ImageFormat::jpeg || size.isEmpty())
        return std::nullopt;
    const std::optional<QSize> full = source->uprightSize();
    if (!full)
        return std::nullopt;
    const QRect rect = placed(center, size, *full);
    std::optional<QImage> pixels = source->region(rect);
    if (!pixels || pixels->size() != rect.size())
        return std::nullopt;
    return FullImageRegion{std::move(*pixels), rect.topLeft(), *full};
}

QImage FullImageRegion::tagged() const
{
    QImage image = pixels;
    image.setText(placementKey, QStringLiteral("%1 %2 %3 %4")
                                    .arg(offset.x())
                                    .arg(offset.y())
                                    .arg(fullSize.width())
                                    .arg(fullSize.height()));
    return image;
}

std::optional<FullImageRegion> FullImageRegion::fromTagged(const QImage& image)
{
    const QStringList fields = image.text(placementKey).split(QLatin1Char(' '));
    // A missing entry splits into a single empty field and so fails the count of four.
    if (image.isNull() || fields.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = fields[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    FullImageRegion region{image, QPoint(values[0], values[1]), QSize(values[2], values[3])};
    // A placement that does not hold the pixels inside the full image is not to be drawn.
    if (!QRect(QPoint(), region.fullSize).contains(QRect(region.offset, image.size())))
        return std::nullopt;
    return region;
}

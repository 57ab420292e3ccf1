#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <optional>

// The part of an image at full size that 100 % shows around a spot, upright:
// it stands in for the full image while that decodes. Its pixels are those of
// the full image (ImageSource::thumbnail at full size) at `offset`.
struct FullImageRegion {
    QImage pixels;
    // Where the pixels lie in the full image.
    QPoint offset;
    // The full image's upright size.
    QSize fullSize;

    // `size` pixels around `center` (image coordinates, 0–1), moved inside the
    // image where they would cross an edge. Absent for formats whose decoder
    // cannot read a part (all but JPEG) and for files that do not decode.
    static std::optional<FullImageRegion> decode(const QString& path, QPointF center, QSize size);

    // Through the decoder processes the placement travels as the pixels' text entries.
    QImage tagged() const;
    // Absent when `image` carries no valid placement.
    static std::optional<FullImageRegion> fromTagged(const QImage& image);
};

#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// EXIF/TIFF orientation values 1–8: how the stored pixels must be turned to stand upright.
namespace Orientation {

// Values outside 1–8 count as 1 (as stored).
QImage applied(const QImage& image, int orientation);

// The upright size of a stored size: 5–8 swap width and height.
QSize uprightSize(QSize stored, int orientation);

// The stored pixels that turn into `upright`, a rectangle of the upright image,
// for an image stored at `stored`.
QRect storedRect(QRect upright, QSize stored, int orientation);

} // namespace Orientation

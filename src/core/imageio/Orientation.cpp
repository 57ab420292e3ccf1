/*
 * Turns stored pixels upright for EXIF orientations 2–8 and maps regions between the two frames.
 * applied() mirrors or quarter-turns through turned(), then puts the source's colour space back.
 * uprightSize() swaps the sides for 5–8, and storedRect() finds the stored pixels behind an
 * upright rectangle. Values outside 2–8 leave the input as it is.
 */
#include "imageio/Orientation.h"

#include <QColorSpace>
#include <QTransform>

namespace Orientation {

namespace {

QImage turned(const QImage& image, int orientation)
{
    // Qt turns clockwise for positive angles (y grows downwards).
    const QTransform clockwise = QTransform().rotate(90);
    const QTransform counterClockwise = QTransform().rotate(-90);
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    // For 5 and 7, the quarter turn comes first, and the mirror is then applied to the turned
    // image.
    case 5: return image.transformed(clockwise).mirrored(true, false);
    case 6: return image.transformed(clockwise);
    case 7: return image.transformed(counterClockwise).mirrored(true, false);
    case 8: return image.transformed(counterClockwise);
    default: return image;
    }
}

} // namespace

QImage applied(const QImage& image, int orientation)
{
    // QImage::transformed() leaves the colour space behind.
    QImage result = turned(image, orientation);
    result.setColorSpace(image.colorSpace());
    return result;
}

QSize uprightSize(QSize stored, int orientation)
{
    return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}

QRect storedRect(QRect upright, QSize stored, int orientation)
{
    const int x = upright.x();
    const int y = upright.y();
    const int w = upright.width();
    const int h = upright.height();
    // Mirrored spans start from the far edge; 5–8 swap rows and columns.
    const int fromRight = stored.width() - x - w;
    const int fromBottom = stored.height() - y - h;
    const int rowsFromRight = stored.width() - y - h;
    const int columnsFromBottom = stored.height() - x - w;
    switch (orientation) {
    case 2: return QRect(fromRight, y, w, h);
    case 3: return QRect(fromRight, fromBottom, w, h);
    case 4: return QRect(x, fromBottom, w, h);
    case 5: return QRect(y, x, h, w);
    // Orientation 6 turns the stored image clockwise, so upright columns come from stored rows
    // counted from the bottom. For example, stored 4000 × 3000 and upright (0, 0, 100 × 50) gives
    // stored (0, 2900, 50 × 100).
    case 6: return QRect(y, columnsFromBottom, h, w);
    case 7: return QRect(rowsFromRight, columnsFromBottom, h, w);
    case 8: return QRect(rowsFromRight, x, h, w);
    default: return upright;
    }
}

} // namespace Orientation

#include "analysis/LumaPlane.h"

#include "imageio/ImageScaling.h"

LumaPlane LumaPlane::of(const QImage& image, int maxLongSide)
{
    // Both formats fitLongSide returns hold one QRgb per pixel; a transparent
    // pixel of a premultiplied image counts as black.
    const QImage scaled = ImageScaling::fitLongSide(image, maxLongSide);
    LumaPlane plane;
    if (scaled.isNull())
        return plane;
    plane.width = scaled.width();
    plane.height = scaled.height();
    plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
    // A local width: stores through a byte pointer would otherwise reload it.
    const int width = plane.width;
    quint8* out = plane.pixels.data();
    for (int y = 0; y < plane.height; ++y, out += width) {
        const QRgb* in = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        // Rec. 601 weights in 8-bit fixed point; they sum to 256, so white stays 255.
        for (int x = 0; x < width; ++x) {
            const quint32 pixel = in[x];
            out[x] = quint8((((pixel >> 16) & 0xff) * 77 + ((pixel >> 8) & 0xff) * 150 + (pixel & 0xff) * 29) >> 8);
        }
    }
    return plane;
}

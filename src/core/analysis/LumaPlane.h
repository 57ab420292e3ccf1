#pragma once

#include <QImage>

#include <vector>

// 8-bit luminance of an image, the plane every measure is taken on.
struct LumaPlane {
    int width = 0;
    int height = 0;
    std::vector<quint8> pixels; // row after row, `width` bytes each

    const quint8* row(int y) const { return pixels.data() + size_t(y) * size_t(width); }

    // `image` scaled down with an area filter until its longer side is at most
    // `maxLongSide` (a smaller image is taken as it is); empty for a null image.
    static LumaPlane of(const QImage& image, int maxLongSide);
};

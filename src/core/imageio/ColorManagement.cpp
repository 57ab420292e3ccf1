#include "imageio/ColorManagement.h"

#include <QColorSpace>

namespace ColorManagement {

QImage toSRGB(QImage image)
{
    static const QColorSpace srgb(QColorSpace::SRgb);
    if (image.isNull())
        return image;
    const QColorSpace source = image.colorSpace();
    if (!source.isValid() || source == srgb) {
        image.setColorSpace(srgb);
        return image;
    }
    // The transform works on 32-bit pixels; decoders deliver some formats it does not take.
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.convertToColorSpace(srgb);
    return image;
}

} // namespace ColorManagement

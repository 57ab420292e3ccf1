#pragma once

#include <QImage>

// Everything the browser shows or writes is sRGB. Decoders tag their images with
// the colour space the file declares; an untagged image is taken to be sRGB.
namespace ColorManagement {

// `image` turned into sRGB and tagged so. Cheap for images already in sRGB; call
// it on the smallest image the caller needs, as the cost grows with the pixels.
QImage toSRGB(QImage image);

} // namespace ColorManagement

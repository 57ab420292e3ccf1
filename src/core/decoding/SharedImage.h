#pragma once

#include "platform/UniqueFd.h"

#include <QDataStream>
#include <QImage>

// Pixels handed from a decoder process to the app through a memory file: the
// decoder writes them once, the app maps them and uses them in place.
namespace SharedImage {

// Writes the layout of `image` to `stream` and returns a memory file holding
// its pixels; invalid when no memory file could be made.
UniqueFd share(const QImage& image, QDataStream& stream);

// The image whose layout is next in `stream`, its pixels mapped from `memory`.
// Null when the layout is not sane or does not fit the memory file.
QImage map(QDataStream& stream, int memory);

} // namespace SharedImage

#pragma once

#include <QSize>
#include <QString>

#include <optional>

// HEIF primary images that are composed, not coded: a grid of tiles or an
// overlay. libheif allocates the canvas their own data names before it decodes a
// single tile, whatever the `ispe` box says.
namespace HeifCanvas {

// The canvas of the file's primary image when it is a grid or an overlay; absent
// for a coded image or a file whose boxes cannot be read.
std::optional<QSize> ofPrimary(const QString& path);

} // namespace HeifCanvas

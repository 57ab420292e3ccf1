#pragma once

#include "ratings/XMPSidecar.h"

#include <QByteArrayView>

#include <optional>

// The rating and the colour label an image file carries inside, as other
// tools and cameras write them: its XMP packet first (xmp:Rating, xmp:Label,
// darktable's and digiKam's labels), then the Exif Rating tag. Read in the
// decoder processes only: the packet comes from an untrusted file.
namespace EmbeddedMarks {

using Marks = XMPSidecar::Values;

// `xmp` is the packet's UTF-8 bytes (empty without one), `exifRating` the
// Rating tag as written. A rating of 0 in either is "not rated": no rating.
Marks from(QByteArrayView xmp, std::optional<int> exifRating);

} // namespace EmbeddedMarks

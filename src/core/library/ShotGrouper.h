#pragma once

#include "ImageItem.h"

#include <QList>

// RAW+JPEG as one shot. The image files of one folder whose stems are equal
// regardless of case form a shot when they are exactly one camera RAW and one
// JPEG or HEIF: the JPEG (or HEIF), closer to what the camera showed, stands
// for the shot and carries the RAW as its companion. Any other group (a lone
// file, two RAW types, a JPEG and a HEIF beside a RAW) keeps every file on its own.
namespace ShotGrouper {

// The items as shots, in the order of the items that stand for them; one pass.
QList<ImageItem> group(const QList<ImageItem>& items);

} // namespace ShotGrouper

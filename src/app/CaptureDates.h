#pragma once

#include "library/ImageItem.h"

#include <QList>

class RatingStore;

#include <functional>

// Reads the capture date of every item not yet looked up, in the decoder
// processes, and hands the marks the files carry inside to `marks`; a file
// that hangs its decoder goes without either. Once `stop` says so, the
// batches not started are left out. Blocks: background queues only.
QList<ImageItem> resolveCaptureDates(QList<ImageItem> items, RatingStore& marks,
                                     const std::function<bool()>& stop = [] { return false; });

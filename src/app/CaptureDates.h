#pragma once

#include "library/ImageItem.h"

#include <QList>

class RatingStore;

// Reads the capture date of every item not yet looked up, in the decoder
// processes, and hands the marks the files carry inside to `marks`; a file
// that hangs its decoder goes without either. Blocks: background queues only.
QList<ImageItem> resolveCaptureDates(QList<ImageItem> items, RatingStore& marks);

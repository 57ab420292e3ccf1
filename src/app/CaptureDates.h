#pragma once

#include "library/ImageItem.h"

#include <QList>

// Reads the capture date of every item not yet looked up, in the decoder
// processes; a file that hangs its decoder goes without a date. Blocks:
// background queues only.
QList<ImageItem> resolveCaptureDates(QList<ImageItem> items);

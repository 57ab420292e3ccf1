#pragma once

#include "library/ImageItem.h"

#include <QList>

// Reads the capture date of every item not yet looked up. Opens each such file:
// background queues only.
QList<ImageItem> resolveCaptureDates(QList<ImageItem> items);

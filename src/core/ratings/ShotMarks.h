#pragma once

#include "ColourLabel.h"
#include "library/ImageItem.h"

class RatingStore;

// The marks a shot shows: one value for all its files. Where they disagree
// (set by another tool), the highest rating and the first label, with a
// note that they differ; the next mark given to the shot sets all its files.
struct ShotMarks {
    int rating = 0;
    ColourLabel label = ColourLabel::none;
    bool differ = false;

    static ShotMarks of(RatingStore& store, const ImageItem& item);
};

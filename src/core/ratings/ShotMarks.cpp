/*
 * Merges the marks of an image and its companion files into one: the highest rating, the first
 * label that is not none, and whether any file disagreed.
 */
#include "ShotMarks.h"

#include "RatingStore.h"

#include <algorithm>

ShotMarks ShotMarks::of(RatingStore& store, const ImageItem& item)
{
    ShotMarks marks{store.rating(item.url), store.label(item.url), false};
    for (const QString& companion : item.companions) {
        const int rating = store.rating(companion);
        const ColourLabel label = store.label(companion);
        marks.differ = marks.differ || rating != marks.rating || label != marks.label;
        marks.rating = std::max(marks.rating, rating);
        if (marks.label == ColourLabel::none)
            marks.label = label;
    }
    return marks;
}

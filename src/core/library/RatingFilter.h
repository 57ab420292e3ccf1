#pragma once

#include "CullingMarks.h"
#include "ratings/ColourLabel.h"

#include <QString>

// What the filter menu lets through by rating, colour label and culling mark;
// applied beside the format filter and the search.
//
// Rating: at most one of "at least N stars" (1–5), "only unrated" and "only
// rejected" holds; setting one clears the others. "Hide rejected" stands on its
// own, except that it and "only rejected" exclude each other, so setting one
// clears the other. Beside a star minimum or "only unrated" it changes nothing
// (neither lets a reject through) but stays set for when they are cleared.
// Labels: an image passes when it carries any checked label; none checked sets
// no label condition. ColourLabel::none may be checked, for unlabelled images.
// Culling: "only blurry" and "only the best of each burst" exclude each other,
// so setting one clears the other; "only bursts" stands on its own and narrows
// either (blurry frames of bursts).
//
// The former "only rated" switch is a minimum of one star.
class RatingFilter {
public:
    int minimumStars() const { return m_minimumStars; } // 0 for none
    // 0 clears the minimum; 1–5 sets it.
    void setMinimumStars(int stars);
    bool unratedOnly() const { return m_unratedOnly; }
    void setUnratedOnly(bool on);
    bool rejectedOnly() const { return m_rejectedOnly; }
    void setRejectedOnly(bool on);
    bool hidesRejected() const { return m_hideRejected; }
    void setHideRejected(bool on);
    bool isLabelChecked(ColourLabel label) const;
    void setLabelChecked(ColourLabel label, bool checked);
    bool blurryOnly() const { return m_blurryOnly; }
    void setBlurryOnly(bool on);
    bool bestOnly() const { return m_bestOnly; }
    void setBestOnly(bool on);
    bool burstsOnly() const { return m_burstsOnly; }
    void setBurstsOnly(bool on) { m_burstsOnly = on; }

    // Whether an image of this rating (−1 … 5) and label passes the rating and
    // label choices.
    bool matches(int rating, ColourLabel label) const;
    // Whether an image with these marks passes the culling choices; asked only
    // when dependsOnCulling().
    bool matches(const CullingMarks& culling) const;
    // Whether the filter can hide any image at all.
    bool isActive() const { return dependsOnRatings() || dependsOnLabels() || dependsOnCulling(); }
    bool dependsOnRatings() const;
    bool dependsOnLabels() const { return m_labels != 0; }
    bool dependsOnCulling() const { return m_blurryOnly || m_bestOnly || m_burstsOnly; }

    // The settings text: space-separated words "stars>=N", "unrated",
    // "rejected", "hide-rejected", "blurry", "best", "burst" and "label:NAME"
    // (NAME the lower-case English name, or "none"), in that order; empty for
    // an inactive filter.
    QString encoded() const;
    // Reads encoded(). A text with any other word, or with words that exclude
    // each other, is not one encoded() writes: it reads as the inactive filter,
    // so that a damaged setting hides no images.
    static RatingFilter decoded(const QString& text);

    friend bool operator==(const RatingFilter&, const RatingFilter&) = default;

private:
    int m_minimumStars = 0;
    bool m_unratedOnly = false;
    bool m_rejectedOnly = false;
    bool m_hideRejected = false;
    bool m_blurryOnly = false;
    bool m_bestOnly = false;
    bool m_burstsOnly = false;
    unsigned m_labels = 0; // bit n for the label of stored value n
};

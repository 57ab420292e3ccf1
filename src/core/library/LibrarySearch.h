#pragma once

#include "CullingMarks.h"
#include "ImageItem.h"
#include "ratings/ColourLabel.h"

#include <QList>
#include <QString>

#include <functional>

// The search field's query: space-separated tokens (U+0020 only), all of which
// must match. Prefixes and words are compared in the case typed:
// - "rating:N" asks for exactly rating N; "rating:>=N", "rating:<=N",
//   "rating:>N", "rating:<N" and "rating:=N" compare numerically on the whole
//   scale, so "rating:<3" also finds unrated images and rejects (−1).
//   N is a decimal int with an optional sign.
// - "rejected" is "rating:-1".
// - "label:NAME" asks for that colour label, NAME as ColourLabels::fromName
//   reads it; "label:none" (any case) and "label:无" find unlabelled images.
// - "blurry", "best" and "burst" ask for the culling marks: a frame marked
//   blurry, the best frame of its burst, a cell that belongs to a burst.
// - any other token is a case-insensitive substring of the item's name and path
//   ("Rejected" and "Best" are therefore text tokens).
// A rating or label token in any other form (a missing or non-decimal number, a
// number beyond int, an unknown operator or label) matches no image.
class LibrarySearch {
public:
    using RatingLookup = std::function<int(const QString& url)>;
    using LabelLookup = std::function<ColourLabel(const QString& url)>;
    using CullingLookup = std::function<CullingMarks(const QString& url)>;
    // Each is called only for items that reach a token which needs it. Where
    // the caller knows no culling marks, every item has none.
    struct MarkLookup {
        RatingLookup rating;
        LabelLookup label;
        CullingLookup culling = [](const QString&) { return CullingMarks(); };
    };

    explicit LibrarySearch(const QString& query);

    bool isEmpty() const;
    // Whether a change of rating, of colour label or of culling marks can change what matches.
    bool dependsOnRatings() const { return !m_ratings.isEmpty(); }
    bool dependsOnLabels() const { return !m_labels.isEmpty(); }
    bool dependsOnCulling() const { return !m_cullingTerms.isEmpty(); }

    bool matches(const ImageItem& item, const MarkLookup& marks) const;
    // Labels and culling marks count as none.
    bool matches(const ImageItem& item, const RatingLookup& rating) const;

    static bool matches(const ImageItem& item, const QString& query, const RatingLookup& rating);

private:
    struct RatingTerm {
        enum class Comparison { equal, less, lessOrEqual, greater, greaterOrEqual };
        Comparison comparison;
        int value;
        bool holdsFor(int rating) const;
    };

    QList<QString> m_textTokens; // lower-cased
    QList<RatingTerm> m_ratings;
    QList<ColourLabel> m_labels;
    enum class CullingTerm { blurry, best, burst };
    QList<CullingTerm> m_cullingTerms;
    static bool holds(CullingTerm term, const CullingMarks& marks);
    bool m_matchesNothing = false; // an invalid rating or label token
};

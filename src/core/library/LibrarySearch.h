#pragma once

#include "ImageItem.h"

#include <QList>
#include <QString>

#include <functional>

// The search field's query: space-separated tokens, all of which must match.
// "rating:N" asks for exactly that rating; any other token is a case-insensitive
// substring of the item's name and path.
class LibrarySearch {
public:
    using RatingLookup = std::function<int(const QString& url)>;

    explicit LibrarySearch(const QString& query);

    bool isEmpty() const { return m_textTokens.isEmpty() && m_ratings.isEmpty(); }
    // Whether a change of rating can change what matches.
    bool dependsOnRatings() const { return !m_ratings.isEmpty(); }
    bool matches(const ImageItem& item, const RatingLookup& rating) const;

    static bool matches(const ImageItem& item, const QString& query, const RatingLookup& rating);

private:
    QList<QString> m_textTokens; // lower-cased
    QList<int> m_ratings;        // wanted ratings; -1 for a token no image matches
};

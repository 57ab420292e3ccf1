#include "LibrarySearch.h"

namespace {

const QLatin1String ratingPrefix("rating:");

// The digits after "rating:": an optional sign and decimal digits, nothing else.
int wantedRating(QStringView rest)
{
    QStringView digits = rest;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return -1;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const int value = rest.toInt(&ok);
    return ok ? value : -1;
}

} // namespace

LibrarySearch::LibrarySearch(const QString& query)
{
    // Only U+0020 separates tokens; tabs and ideographic spaces belong to them.
    const QList<QStringView> tokens = QStringView(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QStringView token : tokens) {
        if (token.startsWith(ratingPrefix)) // case as typed: "Rating:5" is text
            m_ratings.append(wantedRating(token.mid(ratingPrefix.size())));
        else
            m_textTokens.append(token.toString().toLower());
    }
}

bool LibrarySearch::matches(const ImageItem& item, const RatingLookup& rating) const
{
    if (!m_textTokens.isEmpty()) {
        const QString text = (item.name + QLatin1Char(' ') + item.url).toLower();
        for (const QString& token : m_textTokens) {
            if (!text.contains(token))
                return false;
        }
    }
    if (!m_ratings.isEmpty()) {
        const int itemRating = rating(item.url);
        for (int wanted : m_ratings) {
            if (wanted != itemRating)
                return false;
        }
    }
    return true;
}

bool LibrarySearch::matches(const ImageItem& item, const QString& query, const RatingLookup& rating)
{
    return LibrarySearch(query).matches(item, rating);
}

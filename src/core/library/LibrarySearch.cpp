/*
 * Parses a search query once into lists of text, rating, label and culling terms, then tests items
 * against them. The constructor sorts each token by its prefix or whole word into one list. A
 * malformed rating or label token sets a flag that makes every later match fail. matches() checks
 * the lists in a fixed order, text first, and asks the caller's lookups only for a list that is
 * not empty. The overloads that take only a rating lookup add a label lookup that answers none.
 */
#include "LibrarySearch.h"

#include "RatingScale.h"

#include <array>
#include <optional>
#include <utility>

namespace {

const QLatin1String ratingPrefix("rating:");
const QLatin1String labelPrefix("label:");
const QLatin1String rejectedWord("rejected");
const QLatin1String blurryWord("blurry");
const QLatin1String bestWord("best");
const QLatin1String burstWord("burst");

// A decimal int with an optional sign and nothing else.
std::optional<int> decimal(QStringView text)
{
    // The sign is stripped only for the digit check; toInt below reads the whole text, sign
    // included. A lone "+" or "-" leaves no digits and is refused.
    QStringView digits = text;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    // Only ASCII 0–9 may follow the sign, so a decimal point, another digit form or any whitespace
    // fails here.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // ok is false when the digits overflow int, as "99999999999" does, so such a token matches
    // nothing.
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<ColourLabel> wantedLabel(QStringView name)
{
    // Both spellings of none are settled before fromName is asked; the Latin one is accepted in
    // any case.
    if (name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 || name == QStringLiteral("无"))
        return ColourLabel::none;
    const QString text = name.toString();
    // Whitespace other than U+0020 stays inside a token, so a name that trimmed() would change,
    // such as one ending in a tab, is refused rather than passed to fromName.
    if (text != text.trimmed()) // a tab or ideographic space belongs to the name
        return std::nullopt;
    return ColourLabels::fromName(text);
}

} // namespace

bool LibrarySearch::RatingTerm::holdsFor(int rating) const
{
    switch (comparison) {
    case Comparison::equal: return rating == value;
    case Comparison::less: return rating < value;
    case Comparison::lessOrEqual: return rating <= value;
    case Comparison::greater: return rating > value;
    case Comparison::greaterOrEqual: return rating >= value;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

LibrarySearch::LibrarySearch(const QString& query)
{
    using Comparison = RatingTerm::Comparison;
    // Two-character operators first, so ">=" is not read as ">" and "=...".
    static const std::array<std::pair<QLatin1String, Comparison>, 5> operators = {{
        {QLatin1String(">="), Comparison::greaterOrEqual},
        {QLatin1String("<="), Comparison::lessOrEqual},
        {QLatin1String(">"), Comparison::greater},
        {QLatin1String("<"), Comparison::less},
        {QLatin1String("="), Comparison::equal},
    }};
    // With no operator the comparison stays equal, so "rating:4" means "rating:=4". Example: "<3"
    // passes ">=", "<=" and ">", takes "<", leaves "3" and gives {less, 3}.
    const auto ratingTerm = [](QStringView rest) -> std::optional<RatingTerm> {
        Comparison comparison = Comparison::equal;
        for (const auto& [symbol, meaning] : operators) {
            if (rest.startsWith(symbol)) {
                comparison = meaning;
                rest = rest.mid(symbol.size());
                break;
            }
        }
        // The rest after the operator must be a decimal. ">=", ">=x" and "=>3" (which takes "="
        // and leaves ">3") all give nothing.
        const std::optional<int> value = decimal(rest);
        return value ? std::optional<RatingTerm>({comparison, *value}) : std::nullopt;
    };

    // Only U+0020 separates tokens; tabs and ideographic spaces belong to them.
    const QList<QStringView> tokens = QStringView(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QStringView token : tokens) {
        if (token.startsWith(ratingPrefix)) { // case as typed: "Rating:5" is text
            const std::optional<RatingTerm> term = ratingTerm(token.mid(ratingPrefix.size()));
            if (term)
                m_ratings.append(*term);
            else
                m_matchesNothing = true;
        } else if (token == rejectedWord) {
            // This is an ordinary equal term, so it combines with other rating terms: "rejected
            // rating:>0" can never hold.
            m_ratings.append({Comparison::equal, RatingScale::rejected});
        } else if (token == blurryWord) {
            m_cullingTerms.append(CullingTerm::blurry);
        } else if (token == bestWord) {
            m_cullingTerms.append(CullingTerm::best);
        } else if (token == burstWord) {
            m_cullingTerms.append(CullingTerm::burst);
        } else if (token.startsWith(labelPrefix)) {
            const std::optional<ColourLabel> label = wantedLabel(token.mid(labelPrefix.size()));
            if (label)
                m_labels.append(*label);
            else
                m_matchesNothing = true;
        } else {
            // The token is lower-cased once here, so matches() only lowers the item's text.
            m_textTokens.append(token.toString().toLower());
        }
    }
}

bool LibrarySearch::holds(CullingTerm term, const CullingMarks& marks)
{
    switch (term) {
    case CullingTerm::blurry: return marks.blurry;
    case CullingTerm::best: return marks.best;
    case CullingTerm::burst: return marks.inBurst();
    }
    return false;
}

bool LibrarySearch::isEmpty() const
{
    // A query made only of invalid tokens is not empty, because it hides every item.
    return m_textTokens.isEmpty() && m_ratings.isEmpty() && m_labels.isEmpty() && m_cullingTerms.isEmpty()
        && !m_matchesNothing;
}

bool LibrarySearch::matches(const ImageItem& item, const MarkLookup& marks) const
{
    if (m_matchesNothing)
        return false;
    if (!m_textTokens.isEmpty()) {
        // The parts are joined by a space, which no token contains, so a token cannot match across
        // the name and the url.
        const QString text = (item.name + QLatin1Char(' ') + item.url).toLower();
        for (const QString& token : m_textTokens) {
            if (!text.contains(token))
                return false;
        }
    }
    if (!m_ratings.isEmpty()) {
        // The rating is looked up once per item and tested against every term. Example:
        // "rating:>=2 rating:<=4" keeps ratings 2 to 4.
        const int rating = marks.rating(item.url);
        for (const RatingTerm& term : m_ratings) {
            if (!term.holdsFor(rating))
                return false;
        }
    }
    if (!m_labels.isEmpty()) {
        const ColourLabel label = marks.label(item.url);
        // An item has one label, so two different label tokens together match nothing.
        for (ColourLabel wanted : m_labels) {
            if (wanted != label)
                return false;
        }
    }
    if (!m_cullingTerms.isEmpty()) {
        const CullingMarks culling = marks.culling(item.url);
        for (CullingTerm term : m_cullingTerms) {
            if (!holds(term, culling))
                return false;
        }
    }
    return true;
}

bool LibrarySearch::matches(const ImageItem& item, const RatingLookup& rating) const
{
    // Culling keeps MarkLookup's default of no marks, so any culling term fails every item here.
    return matches(item, MarkLookup{rating, [](const QString&) { return ColourLabel::none; }});
}

bool LibrarySearch::matches(const ImageItem& item, const QString& query, const RatingLookup& rating)
{
    // The query is parsed again on every call.
    return LibrarySearch(query).matches(item, rating);
}

/*
 * Keeps the filter menu's choices as plain fields and tests an image's rating, label and culling
 * marks against them. Each setter clears the choices it excludes. Labels are one bit each in a
 * mask indexed by stored value. encoded() writes the choices as words in a fixed order. decoded()
 * reads them back word by word through the same setters, then keeps the result only if encoding it
 * again gives the same text.
 */
#include "RatingFilter.h"

#include "RatingScale.h"

#include <QStringList>

#include <optional>

namespace {

const QLatin1String starsPrefix("stars>=");
const QLatin1String unratedWord("unrated");
const QLatin1String rejectedWord("rejected");
const QLatin1String hideRejectedWord("hide-rejected");
const QLatin1String blurryWord("blurry");
const QLatin1String bestWord("best");
const QLatin1String burstWord("burst");

unsigned bit(ColourLabel label)
{
    // Example: the label of stored value 2 is bit value 4.
    return 1u << unsigned(label);
}

QString labelWord(ColourLabel label)
{
    // none is written as "none" rather than through englishName. Either way the word is lower
    // case.
    const QString name = label == ColourLabel::none ? QStringLiteral("none") : ColourLabels::englishName(label);
    return QStringLiteral("label:") + name.toLower();
}

// Every label in stored order, none first.
QList<ColourLabel> allLabels()
{
    QList<ColourLabel> labels;
    // The loop stops at the first value that fromStoredValue refuses, so it lists 0, 1, … up to
    // that gap.
    for (int value = 0; const std::optional<ColourLabel> label = ColourLabels::fromStoredValue(value); ++value)
        labels.append(*label);
    return labels;
}

// The N of a word "stars>=N" that encoded() writes; 0 for any other word.
int starsIn(const QString& word)
{
    for (int stars = 1; stars <= RatingScale::mostStars; ++stars) {
        // Only the exact words for 1 to 5 match. "stars>=0", "stars>=6" and "stars>=05" give 0, so
        // they count as unknown words.
        if (word == starsPrefix + QString::number(stars))
            return stars;
    }
    return 0;
}

std::optional<ColourLabel> labelIn(const QString& word)
{
    for (ColourLabel label : allLabels()) {
        // Only the exact lower-case word that labelWord() produces matches; any other spelling is
        // an unknown word.
        if (word == labelWord(label))
            return label;
    }
    return std::nullopt;
}

// Applies one word of the settings text; false for a word encoded() never writes.
bool applyWord(RatingFilter& filter, const QString& word)
{
    // A non-zero star count or a found label also counts as applied. The words are applied in text
    // order, so a later word can clear an earlier one.
    if (word == unratedWord)
        filter.setUnratedOnly(true);
    else if (word == rejectedWord)
        filter.setRejectedOnly(true);
    else if (word == hideRejectedWord)
        filter.setHideRejected(true);
    else if (word == blurryWord)
        filter.setBlurryOnly(true);
    else if (word == bestWord)
        filter.setBestOnly(true);
    else if (word == burstWord)
        filter.setBurstsOnly(true);
    else if (const int stars = starsIn(word))
        filter.setMinimumStars(stars);
    else if (const std::optional<ColourLabel> label = labelIn(word))
        filter.setLabelChecked(*label, true);
    else
        return false;
    return true;
}

} // namespace

void RatingFilter::setMinimumStars(int stars)
{
    Q_ASSERT(stars >= 0 && stars <= RatingScale::mostStars);
    m_minimumStars = stars;
    // Zero leaves the other rating choices as they are. Hide-rejected is kept in both cases.
    if (stars > 0)
        m_unratedOnly = m_rejectedOnly = false;
}

void RatingFilter::setUnratedOnly(bool on)
{
    m_unratedOnly = on;
    if (on) {
        m_minimumStars = 0;
        m_rejectedOnly = false;
    }
}

void RatingFilter::setRejectedOnly(bool on)
{
    m_rejectedOnly = on;
    // Only rejects pass now, so hiding them would leave nothing; hide-rejected is cleared as well.
    if (on) {
        m_minimumStars = 0;
        m_unratedOnly = m_hideRejected = false;
    }
}

void RatingFilter::setHideRejected(bool on)
{
    m_hideRejected = on;
    if (on)
        m_rejectedOnly = false;
}

void RatingFilter::setBlurryOnly(bool on)
{
    m_blurryOnly = on;
    if (on)
        m_bestOnly = false;
}

void RatingFilter::setBestOnly(bool on)
{
    m_bestOnly = on;
    if (on)
        m_blurryOnly = false;
}

bool RatingFilter::isLabelChecked(ColourLabel label) const
{
    return m_labels & bit(label);
}

void RatingFilter::setLabelChecked(ColourLabel label, bool checked)
{
    if (checked)
        m_labels |= bit(label);
    else
        m_labels &= ~bit(label);
}

bool RatingFilter::matches(int rating, ColourLabel label) const
{
    // Example: a minimum of 3 refuses ratings 2, 0 and −1 and lets 3 to 5 through.
    if (m_minimumStars > 0 && rating < m_minimumStars)
        return false;
    if (m_unratedOnly && rating != RatingScale::unrated)
        return false;
    if (m_rejectedOnly && rating != RatingScale::rejected)
        return false;
    if (m_hideRejected && rating == RatingScale::rejected)
        return false;
    // An empty mask sets no label condition. Otherwise the image's one label must be checked.
    return m_labels == 0 || isLabelChecked(label);
}

bool RatingFilter::matches(const CullingMarks& culling) const
{
    if (m_blurryOnly && !culling.blurry)
        return false;
    if (m_bestOnly && !culling.best)
        return false;
    // Bursts-only narrows the other two: with blurry-only also set, only blurry frames that are in
    // a burst pass.
    return !m_burstsOnly || culling.inBurst();
}

bool RatingFilter::dependsOnRatings() const
{
    // Hide-rejected counts even beside a star minimum, where it changes nothing.
    return m_minimumStars > 0 || m_unratedOnly || m_rejectedOnly || m_hideRejected;
}

QString RatingFilter::encoded() const
{
    QStringList words;
    if (m_minimumStars > 0)
        words.append(starsPrefix + QString::number(m_minimumStars));
    if (m_unratedOnly)
        words.append(unratedWord);
    if (m_rejectedOnly)
        words.append(rejectedWord);
    if (m_hideRejected)
        words.append(hideRejectedWord);
    if (m_blurryOnly)
        words.append(blurryWord);
    if (m_bestOnly)
        words.append(bestWord);
    if (m_burstsOnly)
        words.append(burstWord);
    // Labels are written in stored order, the same order allLabels() gives every time, so a text
    // that decoded() reads encodes back identically.
    for (ColourLabel label : allLabels()) {
        if (isLabelChecked(label))
            words.append(labelWord(label));
    }
    return words.join(QLatin1Char(' '));
}

RatingFilter RatingFilter::decoded(const QString& text)
{
    RatingFilter filter;
    // Any unknown word gives the default, inactive filter at once. An empty text applies nothing
    // and encodes back to empty, so it also reads as inactive.
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!applyWord(filter, word))
            return {};
    }
    // Words that exclude each other, repeat or come out of order are not a text
    // encoded() writes.
    return filter.encoded() == text ? filter : RatingFilter();
}

#include "imageio/EmbeddedMarks.h"

#include <QString>

#include <algorithm>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the packet may hold a label or a rating other than 0, by its bytes
// alone: reading it as XML costs far more than the rest of the pass. Every
// "Rating" must be followed by a plain 0 (an attribute or an element's
// content) or be an end tag; "Label" stands in every label name we read.
bool mayHoldMarks(QByteArrayView xmp)
{
    if (xmp.contains("abel"))
        return true;
    for (qsizetype at = xmp.indexOf("Rating"); at >= 0; at = xmp.indexOf("Rating", at + 1)) {
        qsizetype value = at + 6;
        while (value < xmp.size() && (isSpace(xmp[value]) || xmp[value] == '=' || xmp[value] == '"' || xmp[value] == '\''
                                      || xmp[value] == '>'))
            ++value;
        if (value >= xmp.size() || xmp[value] == '<')
            continue;
        const bool zero = xmp[value] == '0' && value + 1 < xmp.size() && (xmp[value + 1] < '0' || xmp[value + 1] > '9');
        if (!zero)
            return true;
    }
    return false;
}

} // namespace

namespace EmbeddedMarks {

Marks from(QByteArrayView xmp, std::optional<int> exifRating)
{
    Marks marks;
    if (mayHoldMarks(xmp))
        marks = XMPSidecar::values(QString::fromUtf8(xmp)).value_or(Marks());
    // A file's 0 is "not rated", as cameras write it for every shot: it hides
    // nothing below it.
    if (marks.rating == 0)
        marks.rating.reset();
    if (!marks.rating && exifRating && *exifRating != 0)
        marks.rating = std::clamp(*exifRating, -1, 5);
    return marks;
}

} // namespace EmbeddedMarks

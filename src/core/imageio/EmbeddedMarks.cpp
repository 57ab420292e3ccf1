#include "imageio/EmbeddedMarks.h"

#include <QString>

#include <algorithm>

namespace EmbeddedMarks {

Marks from(QByteArrayView xmp, std::optional<int> exifRating)
{
    Marks marks;
    // Most cameras' packets hold neither word ("Label" stands in every label
    // name we read): they need no XML reader.
    if (xmp.contains("Rating") || xmp.contains("abel"))
        marks = XMPSidecar::values(QString::fromUtf8(xmp)).value_or(Marks());
    // Cameras write 0 for every shot not rated.
    if (!marks.rating && exifRating && *exifRating != 0)
        marks.rating = std::clamp(*exifRating, -1, 5);
    return marks;
}

} // namespace EmbeddedMarks

#pragma once

#include "ColourLabel.h"

#include <QString>
#include <QStringList>

#include <optional>

// The XMP sidecar beside an image. The packet is read as XML to find its
// rating and its colour label, and only the characters of those are changed,
// so everything else in a foreign sidecar is kept byte for byte. No file I/O here.
namespace XMPSidecar {

// Stands in the comment of every sidecar we create; marks the file as ours.
inline const QString marker = QStringLiteral("Lumetta rating sidecar");

// The image's path with its last extension replaced by "xmp" (same folder,
// same stem, symbolic links not resolved): IMG_1.CR2 and IMG_1.JPG share IMG_1.xmp.
QString location(const QString& imagePath);

// The sidecars an image's marks are read from, first to last: location(),
// then the whole file name plus ".xmp" (IMG_1.CR2.xmp, as darktable and
// digiKam write them) when that is another file. Only the exact name counts.
QStringList readLocations(const QString& imagePath);

// What a packet says of its image, read in one pass.
struct Values {
    // -1 (rejected) ... 5: the first rating of the packet (an attribute or
    // element of a top-level rdf:Description in the XMP basic namespace),
    // any negative number counting as -1 and anything above 5 as 5. Nothing
    // when there is no rating or its value is not a whole number (an optional
    // minus sign and digits) that fits 64 bits.
    std::optional<int> rating;
    // The first xmp:Label by any name ColourLabels::fromName() knows, else
    // darktable's colour labels (of several, the first in red ... purple
    // order), else digiKam's (orange, grey, black and white have no match);
    // none when there is no label we know.
    ColourLabel label = ColourLabel::none;

    // Each value this one lacks taken from `fallback`.
    Values orElse(const Values& fallback) const;
    bool operator==(const Values&) const = default;
};

// Nothing when the text is not XML we can read.
std::optional<Values> values(const QString& text);
std::optional<int> rating(const QString& text);

// A complete new sidecar holding `rating` (-1...5, 0 leaves it out) and `label`.
QString templateText(int rating, ColourLabel label = ColourLabel::none);

// The sidecar after setting (-1...5: below -1 counts as -1, above 5 as 5) or
// clearing (0) the rating. `text` is the current sidecar, nothing when there
// is none. Nothing as result means no sidecar should exist: none was there and
// nothing is set, or our own sidecar is left holding neither rating nor label.
// A rating is changed in the form it has, or added to the first top-level
// rdf:Description; a packet that cannot be edited exactly comes back unchanged.
std::optional<QString> settingRating(int rating, const std::optional<QString>& text);

// The same for the label, written by its English name; none clears it.
std::optional<QString> settingLabel(ColourLabel label, const std::optional<QString>& text);

} // namespace XMPSidecar

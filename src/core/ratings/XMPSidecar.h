#pragma once

#include <QString>

#include <optional>

// The XMP sidecar beside an image. The packet is read as XML to find its
// rating, and only the characters of the rating are changed, so everything
// else in a foreign sidecar is kept byte for byte. No file I/O here.
namespace XMPSidecar {

// Stands in the comment of every sidecar we create; marks the file as ours.
inline const QString marker = QStringLiteral("Lumetta rating sidecar");

// The image's path with its last extension replaced by "xmp" (same folder,
// same stem, symbolic links not resolved): IMG_1.CR2 and IMG_1.JPG share IMG_1.xmp.
QString location(const QString& imagePath);

// The first rating of the packet (an attribute or element of a top-level
// rdf:Description in the XMP basic namespace) clamped to 0...5; nothing when
// the text is not XML, has no rating, or its value is not digits that fit 64 bits.
std::optional<int> rating(const QString& text);

// A complete new sidecar holding `rating` (already clamped by the caller).
QString templateText(int rating);

// The sidecar after setting (1...5, larger counts as 5) or clearing (below 1)
// the rating. `text` is the current sidecar, nothing when there is none.
// Nothing as result means no sidecar should exist. A rating is changed in the
// form it has, or added to the first top-level rdf:Description; a packet that
// cannot be edited exactly comes back unchanged.
std::optional<QString> settingRating(int rating, const std::optional<QString>& text);

} // namespace XMPSidecar

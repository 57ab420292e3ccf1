#pragma once

#include "ImageMeasures.h"

#include <QImage>
#include <QString>

#include <optional>

// The measures of a thumbnail's source travel with the thumbnail as one of its
// text entries: through the decoder's reply, in memory, and into the cached
// file (a JPEG comment, a PNG text chunk), so reading the thumbnail back
// brings them along.
namespace MeasuresNote {

inline const QString key = QStringLiteral("lumetta-measures");

void attach(QImage& thumbnail, const ImageMeasures& measures);
// Absent when the thumbnail carries none (one cached by an earlier version) or a damaged one.
std::optional<ImageMeasures> read(const QImage& thumbnail);

} // namespace MeasuresNote

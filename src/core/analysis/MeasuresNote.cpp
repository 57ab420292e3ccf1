/*
 * Writes the encoded measures into the thumbnail's text entry under one key and reads them back;
 * nothing comes back when the entry is missing or does not decode.
 */
#include "MeasuresNote.h"

namespace MeasuresNote {

void attach(QImage& thumbnail, const ImageMeasures& measures)
{
    thumbnail.setText(key, QString::fromLatin1(measures.encoded()));
}

std::optional<ImageMeasures> read(const QImage& thumbnail)
{
    const QString text = thumbnail.text(key);
    if (text.isEmpty())
        return std::nullopt;
    return ImageMeasures::decoded(text.toLatin1());
}

} // namespace MeasuresNote

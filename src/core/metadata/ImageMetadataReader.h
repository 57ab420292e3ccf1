#pragma once

#include "imageio/ImageProperties.h"

#include <QList>
#include <QString>

// Reads what the information panel shows about one image file: the labelled
// rows of file and camera information. Stateless and safe to call from any
// number of threads at once.
namespace ImageMetadataReader {

struct Field {
    QString label;
    QString value;
    friend bool operator==(const Field&, const Field&) = default;
};

// File size and modification time, then the image rows of `fields` (the image
// read in a decoder process), or a single row saying the metadata could not be
// read. Never empty. Blocks: background queues only.
QList<Field> read(const QString& url);

// The image rows, in display order; a missing property has no row.
QList<Field> fields(const ImageProperties& properties);

// Whole numbers without decimals, others with at most two: 50, 2.8, 1.75, 4 (3.999).
QString trimNumber(double x);

// Exposure time: "1/250" below one second, "2.5s" from one second on, "0" for none.
QString shutterString(double seconds);

} // namespace ImageMetadataReader

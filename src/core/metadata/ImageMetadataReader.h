#pragma once

#include "library/Timestamp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Reads what the browser and the information panel show about one image file:
// the capture date, and the labelled rows of file and camera information.
// Stateless and safe to call from any number of threads at once.
namespace ImageMetadataReader {

struct Field {
    QString label;
    QString value;
    friend bool operator==(const Field&, const Field&) = default;
};

// DateTimeOriginal, else DateTimeDigitized, else the TIFF DateTime, read as wall
// time in the current time zone. The first text found decides: if it does not
// parse, there is no date. Reads the file in this process: decoders and tests
// (the app asks DecodeWorkerPool::captureDates).
std::optional<Timestamp> captureDate(const QString& url);

// File size and modification time, then the image rows of `fields` (the image
// read in a decoder process), or a single row saying the metadata could not be
// read. Never empty. Blocks: background queues only.
QList<Field> read(const QString& url);

// The image rows, in display order, from a property map (keys in ImageProperties).
// Values of the wrong kind count as missing.
QList<Field> fields(const QVariantMap& properties);

// Whole numbers without decimals, others with at most two: 50, 2.8, 1.75, 4 (3.999).
QString trimNumber(double x);

// Exposure time: "1/250" below one second, "2.5s" from one second on, "0" for none.
QString shutterString(double seconds);

} // namespace ImageMetadataReader

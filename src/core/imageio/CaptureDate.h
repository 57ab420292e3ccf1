#pragma once

#include "imageio/EmbeddedMarks.h"
#include "library/Timestamp.h"

#include <QString>

#include <optional>

// When a photo was taken, as its tags tell: the text of
// ImageProperties::captureDateText read as wall time in the current time zone,
// plus the fraction of a second stored with the original date. If that text
// does not parse, there is no date. Thread-safe.
namespace CaptureDate {

// Reads the file in this process: decoders, tests and benchmarks (the app asks
// DecodeWorkerPool::captureDates).
std::optional<Timestamp> read(const QString& url);

// The date and, in the same pass over the file, the camera body that took it
// (ImageProperties::cameraBody) and the marks it carries inside.
struct Reading {
    std::optional<Timestamp> date;
    EmbeddedMarks::Marks marks;
    QString cameraBody;
    bool operator==(const Reading&) const = default;
};
Reading readWithMarks(const QString& url);

} // namespace CaptureDate

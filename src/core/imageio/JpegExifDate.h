#pragma once

#include "imageio/ImageProperties.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The capture date text of a JPEG file from a minimal walk over its EXIF
// segment: the marker chain up to the scan, IFD0 and the Exif IFD, nothing
// else; on the way, the camera body's tags, the Exif rating and the XMP packet
// that may carry marks. About twice as fast as a full metadata read and with no shared state,
// so it scales with the threads that call it. It answers only for files that
// are plainly well formed; for anything unusual it says so, and the caller
// reads the file with the full EXIF reader, whose answer is the reference.
namespace JpegExifDate {

struct Result {
    bool certain = false;      // false: the walk cannot tell, read the file in full
    // The first date of DateTimeOriginal (with SubSecTimeOriginal), DateTimeDigitized
    // and DateTime; Make, Model and BodySerialNumber. Nothing else is read.
    ImageProperties tags;
    std::optional<int> rating;   // IFD0's Rating (0x4746) as written: 0 unrated ... 5
    QByteArray xmp;              // the first XMP segment's packet, when it follows the EXIF one
};

// `prefix` holds the first bytes of the file open at `fd`, which is `fileSize`
// bytes long; segments beyond the prefix are read from `fd`.
Result read(int fd, qint64 fileSize, QByteArrayView prefix);

} // namespace JpegExifDate

#pragma once

#include <QByteArray>
#include <QString>

// Image sequences (AVIF "avis", HEIF "msf1") that carry their pictures in a
// track and no still image item, which libheif cannot read.
namespace HeifSequence {

// The first frame of the file's first picture track, AV1 or HEVC, rewrapped as a
// file holding that frame as its only, primary image item, which libheif reads.
// Empty when the file has no such track or it is damaged.
QByteArray firstFrameAsStill(const QString& path);

} // namespace HeifSequence

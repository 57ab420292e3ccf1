#pragma once

#include "XMPSidecar.h"

#include <QString>

#include <optional>

// Reads an image's sidecar file safely. Only a regular file of a sane size is
// read, without ever blocking on a special file (a FIFO, a link to a device):
// anything else at the sidecar's place is not ours to touch.
namespace SidecarFile {

// Larger sidecars are not XMP we understand; they are left alone.
constexpr qint64 maxBytes = 16 * 1024 * 1024;

struct Contents {
    enum class State {
        absent,  // nothing there: a new sidecar may be created
        text,    // a readable UTF-8 sidecar, in `text`
        foreign, // something we cannot read safely: never rewritten or deleted
    };
    State state = State::absent;
    QString text;
};

Contents read(const QString& sidecarPath);

// The rating and the label in the image's sidecars (XMPSidecar::readLocations),
// each from the first that has it; neither when none has or can be read.
XMPSidecar::Values readValues(const QString& imagePath);

} // namespace SidecarFile

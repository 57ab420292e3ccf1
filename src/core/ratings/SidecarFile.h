#pragma once

#include <QString>

// The rating store's access to an image's sidecar file on disk. A sidecar
// that exists but cannot be read as UTF-8 is not ours: it reads as unrated
// and is never rewritten or deleted.
namespace SidecarFile {

// The rating in the image's sidecar, 0 when there is none or it cannot be read.
int readRating(const QString& imagePath);

// Sets (1...5) or clears (0) the rating in the image's sidecar: creates,
// edits (atomically) or deletes the file as XMPSidecar::settingRating says.
void applyRating(const QString& imagePath, int stars);

} // namespace SidecarFile

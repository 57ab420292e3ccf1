#pragma once

#include "AppBundle.h"

#include <QString>

// Unpacks an update archive (zip) into a folder, refusing what could reach
// outside it or fill the disk: entries with ".." or an absolute path, links
// whose target leaves the folder, hard links, devices and FIFOs, more entries,
// deeper paths or more bytes than the limits. Executable bits are kept; set-id
// bits and write bits for others are not.
namespace ArchiveExtractor {

struct Limits {
    qsizetype maxEntries = 20000;
    qint64 maxTotalBytes = qint64(2) << 30;
    // Components of an entry's path: the bundle's own name, its folders, the entry's name.
    int maxDepth = AppBundle::maxDepth + 2;
};

// False on any refusal or error; what was written so far stays in `destination`
// for the caller to remove.
bool extract(const QString& archive, const QString& destination, const Limits& limits = {});

} // namespace ArchiveExtractor

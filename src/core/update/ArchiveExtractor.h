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
    // The unpacked bytes, all entries together: never more than `maxTotalBytes`
    // (several times a packaged build), nor more than `maxExpansion` times the
    // archive's own size (a build's files deflate to a third or so; a bomb's
    // to a thousandth). Declared sizes are checked before an entry is written
    // and the bytes actually written are counted, since declarations can lie.
    qint64 maxTotalBytes = qint64(1) << 30;
    qint64 maxExpansion = 20;
    // Components of an entry's path: the bundle's own name, its folders, the entry's name.
    int maxDepth = AppBundle::maxDepth + 2;
};

// False on any refusal or error; what was written so far stays in `destination`
// for the caller to remove.
bool extract(const QString& archive, const QString& destination, const Limits& limits = {});

} // namespace ArchiveExtractor

#pragma once

#include <QByteArray>
#include <QList>

namespace LinkTarget {

// Whether a symbolic link at `linkPath` (relative to the bundle's or the
// archive's top) with the relative `target` stays inside that top: read from
// the link's own folder, the target never climbs above it.
inline bool staysInside(const QByteArray& linkPath, const QByteArray& target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    int depth = int(linkPath.count('/'));
    for (const QByteArray& part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        depth += part == ".." ? -1 : 1;
        if (depth < 0)
            return false;
    }
    return true;
}

} // namespace LinkTarget

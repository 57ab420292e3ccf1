#pragma once

#include <QIODevice>

// Phase One and Leaf (IIQ) files start with a directory of tags and, when that
// names no camera body, a second "meta" directory. LibRaw reads the counts of
// both without looking at the end of the file: a count read past the end comes
// back as 0xFFFFFFFF and its loop reads on for billions of entries. This walks
// the same offsets first, so such a file is refused in a few reads.
namespace PhaseOneHeader {

// True when `file` carries a Phase One header whose directories lie partly or
// wholly past its end. Files without such a header answer false.
bool pointsPastEnd(QIODevice& file);

} // namespace PhaseOneHeader

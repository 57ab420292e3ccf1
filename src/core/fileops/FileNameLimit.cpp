#include "FileNameLimit.h"

#include <algorithm>

namespace FileNameLimit {

QByteArray fitted(QByteArrayView head, QByteArrayView tail, qsizetype limit)
{
    qsizetype kept = std::clamp(limit - tail.size(), qsizetype(0), head.size());
    // A continuation byte there means the cut would split a character.
    while (kept > 0 && kept < head.size() && (quint8(head[kept]) & 0xC0) == 0x80)
        --kept;
    return head.first(kept).toByteArray() + tail.toByteArray();
}

} // namespace FileNameLimit

#pragma once

#include "Timestamp.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Bursts: frames shot in quick succession by one camera body of one scene.
// In capture order, each frame that follows the previous one of its run within
// the gap, from the same body and alike by hash, joins that run; runs of two or
// more frames are bursts. Frames alike but further apart are separate shots.
namespace BurstGrouper {

// What the grouping needs of a frame's measures.
struct Measures {
    quint64 hash = 0;
    float focus = 0;
    bool clipped = false; // highlights or shadows clipped: not a good pick
};

struct Frame {
    QString name; // orders frames taken at the same instant
    std::optional<Timestamp> captureTime;
    QString cameraBody; // an empty body is only alike an empty body
    std::optional<Measures> measures; // without them a frame stands alone
};

struct Burst {
    QList<qsizetype> frames; // indexes into the frames given, in capture order
    qsizetype best = -1;     // the sharpest unclipped frame, else the sharpest; the first of equals
    friend bool operator==(const Burst&, const Burst&) = default;
};

using Alike = std::function<bool(quint64, quint64)>;

// The bursts among `frames`, in capture order; frames in none stand alone.
// O(n log n).
QList<Burst> group(const QList<Frame>& frames, const Alike& alike,
                   std::chrono::nanoseconds gap = std::chrono::seconds(1));

} // namespace BurstGrouper

#include "BurstGrouper.h"

#include "FileNameCollation.h"

#include <algorithm>

namespace BurstGrouper {
namespace {

// Best of a run: the highest focus among unclipped frames, else among all.
qsizetype bestOf(const QList<Frame>& frames, const QList<qsizetype>& run)
{
    const auto better = [&frames](qsizetype candidate, qsizetype current) {
        const Measures& a = *frames[candidate].measures;
        const Measures& b = *frames[current].measures;
        if (a.clipped != b.clipped)
            return !a.clipped;
        return a.focus > b.focus;
    };
    qsizetype best = run.first();
    for (const qsizetype frame : run) {
        if (better(frame, best))
            best = frame;
    }
    return best;
}

// Whether `later` is at most `gap` after `earlier`, without overflowing at the
// ends of the representable range.
bool withinGap(Timestamp earlier, Timestamp later, std::chrono::nanoseconds gap)
{
    return earlier > Timestamps::latest() - gap || later <= earlier + gap;
}

} // namespace

QList<Burst> group(const QList<Frame>& frames, const Alike& alike, std::chrono::nanoseconds gap)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].captureTime && frames[i].measures)
            order.append(i);
    }
    std::sort(order.begin(), order.end(), [&frames](qsizetype a, qsizetype b) {
        const Frame& x = frames[a];
        const Frame& y = frames[b];
        if (*x.captureTime != *y.captureTime)
            return *x.captureTime < *y.captureTime;
        const int byName = FileNameCollation::compare(x.name, y.name);
        return byName != 0 ? byName < 0 : a < b;
    });

    QList<Burst> bursts;
    QList<qsizetype> run;
    const auto closeRun = [&] {
        if (run.size() >= 2)
            bursts.append({run, bestOf(frames, run)});
        run.clear();
    };
    for (const qsizetype index : order) {
        if (!run.isEmpty()) {
            const Frame& previous = frames[run.last()];
            const Frame& frame = frames[index];
            const bool joins = withinGap(*previous.captureTime, *frame.captureTime, gap) && frame.cameraBody == previous.cameraBody
                && alike(previous.measures->hash, frame.measures->hash);
            if (!joins)
                closeRun();
        }
        run.append(index);
    }
    closeRun();
    return bursts;
}

} // namespace BurstGrouper

#include "BurstGrouper.h"

#include "FileNameCollation.h"

#include <algorithm>
#include <utility>
#include <vector>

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
    // The time beside the index: the sort then reads keys in one array.
    std::vector<std::pair<Timestamp, qsizetype>> order;
    order.reserve(size_t(frames.size()));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].captureTime && frames[i].measures)
            order.emplace_back(*frames[i].captureTime, i);
    }
    std::sort(order.begin(), order.end(), [&frames](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const int byName = FileNameCollation::compare(frames[a.second].name, frames[b.second].name);
        return byName != 0 ? byName < 0 : a.second < b.second;
    });

    QList<Burst> bursts;
    QList<qsizetype> run;
    const auto closeRun = [&] {
        if (run.size() >= 2)
            bursts.append({run, bestOf(frames, run)});
        run.clear();
    };
    for (const auto& entry : order) {
        const qsizetype index = entry.second;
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

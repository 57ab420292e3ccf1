// lumetta-bench bursts DIR [--gap S] [--threads T]: the bursts of a folder as
// the grid stacks them. Every image is read as the app reads it, in the
// decoder processes: its capture time and camera body, and its thumbnail with
// the measures (focus, clipping, hash). Prints one line per burst,
//   burst frames=N best=NAME files=NAME,NAME,...
// in capture order, then
//   bursts=B frames=F singles=S seconds=X
// (F frames in bursts, S images in none, X the reading and grouping).
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "analysis/MeasuresNote.h"
#include "decoding/DecodeWorkerPool.h"
#include "library/BurstGrouper.h"
#include "platform/FilePath.h"

#include <QElapsedTimer>
#include <QMutex>

#include <chrono>
#include <cstdio>

namespace {

int burstsCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const double gap = BenchSupport::takeOption(args, QStringLiteral("--gap")).value_or(QStringLiteral("1")).toDouble();
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    if (args.size() != 1 || gap < 0) {
        std::fprintf(stderr, "bursts: DIR [--gap S] [--threads T]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args.first());
    DecodeWorkerPool& decoders = DecodeWorkerPool::shared();
    decoders.startAll();
    QElapsedTimer timer;
    timer.start();
    QList<BurstGrouper::Frame> frames(files.size());
    const QList<CaptureDate::Reading> readings = decoders.captureDates(files);
    BenchSupport::runParallel(files.size(), threads, [&](qsizetype i) {
        BurstGrouper::Frame& frame = frames[i];
        frame.name = FilePath::fileNameOf(files[i]);
        frame.captureTime = readings[i].date;
        frame.cameraBody = readings[i].cameraBody;
        // The smallest grid size: what the app measures with any thumbnail.
        if (const std::optional<QImage> thumbnail = decoders.measuredThumbnail(files[i], 96, 1)) {
            if (const std::optional<ImageMeasures> measures = MeasuresNote::read(*thumbnail))
                frame.measures = BurstGrouper::Measures{measures->hash, measures->focus, measures->isClipped()};
        }
    });
    const auto gapTime = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(gap));
    const QList<BurstGrouper::Burst> bursts = BurstGrouper::group(frames, &areAlike, gapTime);
    const double seconds = timer.nsecsElapsed() / 1e9;
    qsizetype inBursts = 0;
    for (const BurstGrouper::Burst& burst : bursts) {
        QStringList names;
        for (const qsizetype frame : burst.frames)
            names.append(frames[frame].name);
        inBursts += burst.frames.size();
        std::printf("burst frames=%lld best=%s files=%s\n", qlonglong(burst.frames.size()),
                    qPrintable(frames[burst.best].name), qPrintable(names.join(QLatin1Char(','))));
    }
    std::printf("bursts=%lld frames=%lld singles=%lld seconds=%.3f\n", qlonglong(bursts.size()), qlonglong(inBursts),
                qlonglong(files.size() - inBursts), seconds);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("bursts", "DIR [--gap S] [--threads T]", burstsCommand);

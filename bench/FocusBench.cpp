// lumetta-bench focus DIR [--threads T] [--measures-only]
// Makes each image's smallest grid thumbnail as the decoders do, measured, and
// prints its measures. --measures-only decodes at the working size first,
// untimed, and times the measuring alone.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "analysis/MeasuresNote.h"
#include "imageio/ThumbnailGenerator.h"
#include "platform/FilePath.h"

#include <QElapsedTimer>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The shorter side the decode must cover: three quarters of the working size
// brings 4:3 frames to it and wider ones beyond it, which measuring scales down.
constexpr int coveredSide = ImageMeasures::workingSize * 3 / 4;

std::optional<QImage> decoded(const QString& path)
{
    return ThumbnailGenerator::generate(path, coveredSide, 1.0);
}

// The measures the app's thumbnails carry.
std::optional<ImageMeasures> measured(const QString& path)
{
    const std::optional<QImage> thumbnail = ThumbnailGenerator::generate(path, 96, 1.0, true);
    return thumbnail ? MeasuresNote::read(*thumbnail) : std::nullopt;
}

int focusCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    const bool measuresOnly = BenchSupport::takeFlag(args, QStringLiteral("--measures-only"));
    if (args.size() != 1) {
        std::fprintf(stderr, "focus: DIR [--threads T] [--measures-only]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args.first());
    std::vector<std::optional<QImage>> images(size_t(files.size()));
    if (measuresOnly)
        BenchSupport::runParallel(files.size(), threads, [&](qsizetype i) { images[size_t(i)] = decoded(files[i]); });

    std::vector<std::optional<ImageMeasures>> measures(size_t(files.size()));
    QElapsedTimer timer;
    timer.start();
    BenchSupport::runParallel(files.size(), threads, [&](qsizetype i) {
        if (!measuresOnly)
            measures[size_t(i)] = measured(files[i]);
        else if (images[size_t(i)])
            measures[size_t(i)] = ImageMeasures::of(*images[size_t(i)]);
    });
    const double seconds = timer.nsecsElapsed() / 1e9;

    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = FilePath::displayName(FilePath::fileNameOf(files[i]));
        const std::optional<ImageMeasures>& m = measures[size_t(i)];
        if (!m) {
            std::printf("%s failed\n", qPrintable(name));
            continue;
        }
        std::printf("%s score=%.3g blurry=%d x=%.3f y=%.3f clipped_high=%.4f clipped_low=%.4f hash=%016llx\n",
                    qPrintable(name), double(m->focus), int(m->isBlurry()), m->sharpest.x(), m->sharpest.y(),
                    double(m->clippedHigh), double(m->clippedLow), static_cast<unsigned long long>(m->hash));
    }
    std::printf("files=%lld seconds=%.3f files_per_s=%.1f\n", static_cast<long long>(files.size()), seconds,
                files.size() / seconds);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("focus", "DIR [--threads T] [--measures-only]", focusCommand);

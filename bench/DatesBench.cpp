// lumetta-bench dates DIR [--threads T] [--print] [--in-process]
// Reads in the decoder processes, in batches as the app does; --in-process reads here.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "decoding/DecodeWorkerPool.h"
#include "imageio/CaptureDate.h"
#include "platform/FilePath.h"

#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

int datesCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    const bool print = BenchSupport::takeFlag(args, QStringLiteral("--print"));
    const bool inProcess = BenchSupport::takeFlag(args, QStringLiteral("--in-process"));
    if (args.size() != 1) {
        std::fprintf(stderr, "dates: DIR [--threads T] [--print] [--in-process]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args.first());
    std::vector<std::optional<Timestamp>> dates(size_t(files.size()));

    if (!inProcess)
        DecodeWorkerPool::shared().startAll(); // once per app run, not per folder: not measured
    QElapsedTimer timer;
    timer.start();
    if (inProcess) {
        BenchSupport::runParallel(files.size(), threads,
                                  [&](qsizetype i) { dates[size_t(i)] = CaptureDate::read(files[i]); });
    } else {
        constexpr qsizetype batchSize = DecodeWorkerPool::captureDatesPerCall;
        BenchSupport::runParallel((files.size() + batchSize - 1) / batchSize, threads, [&](qsizetype batch) {
            const qsizetype first = batch * batchSize;
            const QList<std::optional<Timestamp>> read = DecodeWorkerPool::shared().captureDates(files.mid(first, batchSize));
            std::copy(read.begin(), read.end(), dates.begin() + first);
        });
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    qsizetype withDate = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const std::optional<Timestamp>& date = dates[size_t(i)];
        withDate += date.has_value();
        if (print) {
            const QString text = date ? Timestamps::toDateTime(*date).toString(Qt::ISODate) : QStringLiteral("-");
            std::printf("%s\t%s\n", qPrintable(FilePath::displayName(FilePath::fileNameOf(files[i]))), qPrintable(text));
        }
    }
    std::printf("files=%lld with_date=%lld seconds=%.3f files_per_s=%.1f\n", static_cast<long long>(files.size()),
                static_cast<long long>(withDate), seconds, files.size() / seconds);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("dates", "DIR [--threads T] [--print] [--in-process]", datesCommand);

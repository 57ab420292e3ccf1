// lumetta-bench dates DIR [--threads T] [--print] [--in-process]
// Dates and the marks inside the files, read in the decoder processes in batches
// as the app does; --in-process reads here.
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
    // All options are taken out before the size check, so DIR is the only thing that may remain.
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    const bool print = BenchSupport::takeFlag(args, QStringLiteral("--print"));
    const bool inProcess = BenchSupport::takeFlag(args, QStringLiteral("--in-process"));
    if (args.size() != 1) {
        std::fprintf(stderr, "dates: DIR [--threads T] [--print] [--in-process]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args.first());
    // Each slot is written by exactly one index or one batch, so the workers fill it without
    // locking.
    std::vector<CaptureDate::Reading> dates(size_t(files.size()));

    if (!inProcess)
        DecodeWorkerPool::shared().startAll(); // once per app run, not per folder: not measured
    QElapsedTimer timer;
    timer.start();
    if (inProcess) {
        BenchSupport::runParallel(files.size(), threads,
                                  [&](qsizetype i) { dates[size_t(i)] = CaptureDate::readWithMarks(files[i]); });
    } else {
        // Files go to the decoder processes batchSize at a time, and the batch count rounds up.
        // With a batch size of 50 and 120 files, there are 3 batches holding 50, 50 and 20 files.
        constexpr qsizetype batchSize = DecodeWorkerPool::captureDatesPerCall;
        BenchSupport::runParallel((files.size() + batchSize - 1) / batchSize, threads, [&](qsizetype batch) {
            const qsizetype first = batch * batchSize;
            // mid() cuts the last batch short at the end of the list. The copy relies on
            // captureDates returning one reading per file, in order, placed from the batch's first
            // index.
            const QList<CaptureDate::Reading> read = DecodeWorkerPool::shared().captureDates(files.mid(first, batchSize));
            std::copy(read.begin(), read.end(), dates.begin() + first);
        });
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    qsizetype withDate = 0;
    qsizetype withMarks = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const CaptureDate::Reading& reading = dates[size_t(i)];
        withDate += reading.date.has_value();
        // A file counts as marked when its marks differ in any way from default-constructed Marks.
        withMarks += reading.marks != EmbeddedMarks::Marks();
        if (print) {
            // A file with no date or no rating prints "-" in that column.
            const QString text = reading.date ? Timestamps::toDateTime(*reading.date).toString(Qt::ISODate) : QStringLiteral("-");
            const QString rating = reading.marks.rating ? QString::number(*reading.marks.rating) : QStringLiteral("-");
            std::printf("%s\t%s\t%s\t%s\n", qPrintable(FilePath::displayName(FilePath::fileNameOf(files[i]))),
                        qPrintable(text), qPrintable(rating), qPrintable(ColourLabels::englishName(reading.marks.label)));
        }
    }
    // files_per_s covers only the timed reading above; starting the decoders and counting are left
    // out.
    std::printf("files=%lld with_date=%lld with_marks=%lld seconds=%.3f files_per_s=%.1f\n",
                static_cast<long long>(files.size()), static_cast<long long>(withDate),
                static_cast<long long>(withMarks), seconds, files.size() / seconds);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("dates", "DIR [--threads T] [--print] [--in-process]", datesCommand);

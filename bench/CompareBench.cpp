// lumetta-bench compare DIR [--full] [--threads T]
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "compare/CompareController.h"
#include "decoding/DecodeWorkerPool.h"

#include <cstdio>

namespace {

// What the compare window decodes per side: the 1600-pixel preview, or with
// --full the full-size image its 100 % view shows.
int compareCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    const bool full = args.removeAll(QStringLiteral("--full")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "compare: DIR [--full] [--threads T]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args.first());
    DecodeWorkerPool::shared().startAll(); // once per app run: not measured
    BenchSupport::runImages(files, threads, [&](qsizetype i) {
        DecodeWorkerPool& decoders = DecodeWorkerPool::shared();
        return (full ? decoders.fullImage(files[i])
                     : decoders.fittedThumbnail(files[i], CompareController::compareMaxPixelSize))
            .has_value();
    });
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("compare", "DIR [--full] [--threads T]", compareCommand);

// lumetta-bench export --to DEST [--pair] [--jpeg] [--sidecars] FILE...
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "fileops/ExportManager.h"
#include "platform/FilePath.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

int exportCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    // --to needs a value. Each flag is removed as it is read, so only the files stay in args.
    const std::optional<QString> destination = BenchSupport::takeOption(args, QStringLiteral("--to"));
    const bool pair = BenchSupport::takeFlag(args, QStringLiteral("--pair"));
    const bool jpeg = BenchSupport::takeFlag(args, QStringLiteral("--jpeg"));
    const bool sidecars = BenchSupport::takeFlag(args, QStringLiteral("--sidecars"));
    if (!destination || args.isEmpty()) {
        std::fprintf(stderr, "export: --to DEST [--pair] [--jpeg] [--sidecars] FILE...\n");
        return 2;
    }
    QDir().mkpath(*destination);
    QList<ImageItem> items;
    // Paths are made absolute so that relative command-line paths work, and each item gets the
    // distant-past timestamp.
    for (const QString& file : args)
        items.append(ImageItem::fromFile(FilePath::absolute(file), Timestamps::distantPast()));

    // What an export does once the folder is chosen: collect, then copy.
    QElapsedTimer timer;
    timer.start();
    // Only collecting and copying are timed; making DEST and building the items happen before the
    // timer starts.
    const QStringList urls = ExportManager::collectURLs(items, pair);
    // Neither callback does anything: the first always answers false and the second drops its two
    // ints. The timed span is therefore copyFiles alone.
    const ExportResult result = ExportManager::copyFiles(urls, *destination, jpeg, sidecars, [] { return false; }, [](int, int) {});
    std::printf("copied=%d renamed=%d failed=%d seconds=%.3f", result.copiedCount, result.renamedCount,
                result.failedCount, timer.nsecsElapsed() / 1e9);
    // Only asked for: the line stays as it was without sidecars.
    if (sidecars)
        std::printf(" sidecars=%d sidecars_failed=%d", result.sidecarCount, result.failedSidecarCount);
    // The newline is printed separately so the optional sidecar counts end up on the same line.
    std::printf("\n");
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("export", "--to DEST [--pair] [--jpeg] [--sidecars] FILE...", exportCommand);

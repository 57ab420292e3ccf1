// lumetta-bench trash FILE...
#include "BenchCommand.h"

#include "fileops/Trash.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

int trashCommand(const QStringList& files)
{
    // No file at all is a usage error with exit status 2.
    if (files.isEmpty()) {
        std::fprintf(stderr, "trash: FILE...\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    int trashed = 0;
    for (const QString& file : files)
        trashed += Trash::moveToTrash(file) ? 1 : 0;
    // Failures are the files moveToTrash refused, e.g. 5 files with 3 moved prints trashed=3
    // failed=2; the exit status stays 0 however many fail.
    std::printf("trashed=%d failed=%d seconds=%.3f\n", trashed, int(files.size()) - trashed, timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("trash", "FILE...", trashCommand);

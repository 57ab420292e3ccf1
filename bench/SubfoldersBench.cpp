// lumetta-bench subfolders DIR [--print]
#include "BenchCommand.h"

#include "folders/Subdirectories.h"
#include "platform/FilePath.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

int subfoldersCommand(const QStringList& args)
{
    // --print may stand anywhere; every copy is removed, and anything but exactly one remaining
    // argument is a usage error.
    const bool print = args.contains(QStringLiteral("--print"));
    QStringList folders = args;
    folders.removeAll(QStringLiteral("--print"));
    if (folders.size() != 1) {
        std::fprintf(stderr, "subfolders: give one folder\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    // Only this call is timed, so printing the names stays out of list_ms.
    const QStringList found = Subdirectories::of(folders.first());
    const double listMs = timer.nsecsElapsed() / 1e6;
    if (print) {
        // Each entry prints only its last path component, converted to native bytes.
        for (const QString& folder : found)
            std::printf("%s\n", FilePath::toNative(FilePath::fileNameOf(folder)).constData());
    }
    std::printf("subfolders=%lld list_ms=%.1f\n", static_cast<long long>(found.size()), listMs);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("subfolders", "DIR [--print]", subfoldersCommand);

// lumetta-bench scan DIR [--recursive] [--sort name|date|capture] [--desc] [--print]
#include "BenchCommand.h"

#include "library/DirectoryScanner.h"
#include "library/ItemSorter.h"
#include "platform/FilePath.h"

#include <QElapsedTimer>

#include <cstdio>
#include <system_error>

namespace {

// The folder's scan and its sort are timed apart, and the names can optionally be printed in
// sorted order.
int scanCommand(const QStringList& args)
{
    QString directory;
    bool recursive = false;
    bool ascending = true;
    bool print = false;
    SortKey key = SortKey::name;
    // Arguments may come in any order; any word that is not a known flag becomes the folder, so
    // the last such word wins, and a trailing --sort with no value is itself taken as the folder.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--recursive"))
            recursive = true;
        else if (arg == QLatin1String("--desc"))
            ascending = false;
        else if (arg == QLatin1String("--print"))
            print = true;
        else if (arg == QLatin1String("--sort") && i + 1 < args.size()) {
            const QString value = args[++i];
            // Any other value, a misspelling included, sorts by name.
            key = value == QLatin1String("date")  ? SortKey::date
                : value == QLatin1String("capture") ? SortKey::captureDate
                                                    : SortKey::name;
        } else
            directory = arg;
    }
    if (directory.isEmpty()) {
        std::fprintf(stderr, "scan: no folder given\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    DirectoryScanner::ScanResult result;
    // Scan failures arrive as std::system_error; they exit with 1, apart from the usage status 2.
    try {
        result = DirectoryScanner::scan(directory, recursive);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "scan: %s\n", error.what());
        return 1;
    }
    const double scanMs = timer.nsecsElapsed() / 1e6;

    // A capture-date sort needs the dates first; that is timed by `dates`.
    timer.restart();
    // sort_ms covers only this call, not the scan before it.
    ItemSorter::sort(result.items, key, ascending);
    const double sortMs = timer.nsecsElapsed() / 1e6;

    if (print) {
        for (const ImageItem& item : result.items)
            std::printf("%s\n", FilePath::toNative(item.name).constData()); // the bytes on disk, as find prints them
    }
    std::printf("items=%lld directories=%lld scan_ms=%.1f sort_ms=%.1f\n", static_cast<long long>(result.items.size()),
                static_cast<long long>(result.directories.size()), scanMs, sortMs);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("scan", "DIR [--recursive] [--sort name|date|capture] [--desc] [--print]", scanCommand);

// lumetta-bench pairs DIR [--pairs N]: what grouping RAW+JPEG into shots adds
// to a folder load. An empty or missing DIR is first filled with N pairs
// (IMG_n.CR2 and IMG_n.JPG, empty files; 10,000 by default). The folder is
// scanned and sorted by name as a load does, then grouped; `seconds` is the
// grouping alone, the median of five runs.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "library/DirectoryScanner.h"
#include "library/ItemSorter.h"
#include "library/ShotGrouper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace {

bool fillWithPairs(const QString& directory, int pairs)
{
    if (!QDir().mkpath(directory))
        return false;
    if (!BenchSupport::imageFiles(directory).isEmpty())
        return true;
    for (int i = 0; i < pairs; ++i) {
        for (const char* extension : {"CR2", "JPG"}) {
            QFile file(directory + QStringLiteral("/IMG_%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(extension)));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

int pairsCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int pairs = BenchSupport::takeOption(args, QStringLiteral("--pairs")).value_or(QStringLiteral("10000")).toInt();
    if (args.size() != 1 || pairs <= 0) {
        std::fprintf(stderr, "pairs: DIR [--pairs N]\n");
        return 2;
    }
    if (!fillWithPairs(args.first(), pairs)) {
        std::fprintf(stderr, "pairs: cannot fill %s\n", qPrintable(args.first()));
        return 1;
    }
    DirectoryScanner::ScanResult scan;
    try {
        scan = DirectoryScanner::scan(args.first(), false);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "pairs: %s\n", error.what());
        return 1;
    }
    ItemSorter::sort(scan.items, SortKey::name, true);
    QList<double> times;
    qsizetype shots = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        shots = ShotGrouper::group(scan.items).size();
        times.append(timer.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    std::printf("files=%lld shots=%lld seconds=%.4f\n", qlonglong(scan.items.size()), qlonglong(shots), times[2]);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("pairs", "DIR [--pairs N]", pairsCommand);

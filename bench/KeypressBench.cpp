// lumetta-bench keypress DIR --items N [--inspector]: the main thread's share of
// one rating key press in a loaded folder of N images with the grid shown,
// and what the press set off besides the rating.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "AppDelegate.h"
#include "CommandActions.h"
#include "InspectorCommands.h"
#include "grid/GridCollectionView.h"
#include "inspector/InspectorController.h"
#include "library/BrowsingContext.h"
#include "ratings/RatingStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Two hundred presses give the percentiles their samples: the median is times[100] and the p99 is
// times[198], the second-largest.
constexpr int presses = 200;

// Empty image files: the key press does not look at pixels.
bool fill(const QString& directory, int count)
{
    // Names are k plus a six-digit zero-padded index, so i = 42 gives k000042.jpg; files that
    // already exist are left alone, so a rerun on the same folder reuses them.
    if (!QDir().mkpath(directory))
        return false;
    for (int i = 0; i < count; ++i) {
        QFile file(directory + QStringLiteral("/k%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.exists() && !file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

int keypressCommand(const QStringList& args)
{
    const qsizetype itemsAt = args.indexOf(QStringLiteral("--items"));
    // count stays 0 when --items is missing or is the last argument, and toInt gives 0 for a
    // non-number, so all these fail the count < 1 check below.
    const int count = itemsAt >= 0 && itemsAt + 1 < args.size() ? args[itemsAt + 1].toInt() : 0;
    // The folder must come first; a first argument starting with '-' means it was left out.
    if (args.isEmpty() || args.first().startsWith(QLatin1Char('-')) || count < 1) {
        std::fprintf(stderr, "keypress: DIR --items N [--inspector]\n");
        return 2;
    }
    const bool inspector = args.contains(QStringLiteral("--inspector"));
    const QString directory = QDir(args.first()).absolutePath();
    if (!fill(directory, count)) {
        std::fprintf(stderr, "keypress: cannot fill %s\n", qPrintable(directory));
        return 1;
    }
    // Settings and ratings go to a throwaway home.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching({directory});
    // Waits up to 120000 ms for loading to end with at least count items visible; a folder that
    // already held other images can show more than count.
    if (!BenchSupport::runUntil([&] { return !delegate.library().isLoading() && delegate.context().visibleItems().size() >= count; }, 120000)) {
        std::fprintf(stderr, "keypress: the folder did not load\n");
        return 1;
    }
    GridCollectionView* grid = delegate.grid().view();
    delegate.window()->show();
    // Selects flat index 0, the first item in display order, and calls onSelectionChanged by hand
    // after setting the selection.
    grid->setSelectedIndexPaths({*delegate.context().sections().indexPath(0)});
    delegate.grid().view()->onSelectionChanged();
    if (inspector)
        delegate.commandActions()->inspector->trigger();
    // Whatever the showing and selecting set off settles first.
    QElapsedTimer settling;
    settling.start();
    BenchSupport::runUntil([&] { return settling.elapsed() > 500; }, 1000);
    // The generation is read only after settling, so metadata_reads counts just the reads the
    // presses set off; without --inspector it stays 0.
    const quint64 reads = inspector ? delegate.inspector().controller().generation() : 0;
    const QString first = delegate.context().visibleItems().first().url;

    int refilters = 0;
    int reloads = 0;
    // The counters are connected after settling, so they count only refilters and reloads that
    // follow the presses.
    QObject::connect(&delegate.context(), &BrowsingContext::visibleItemsChanged, [&] { ++refilters; });
    QObject::connect(grid, &GridCollectionView::reloaded, [&] { ++reloads; });
    QList<double> times;
    for (int press = 0; press < presses; ++press) {
        // Keys alternate 4, 3, 4, 3; press 199 is odd and sends 3, so the selected image must end
        // at rating 3.
        const Qt::Key key = press % 2 ? Qt::Key_3 : Qt::Key_4;
        // The event text is the digit itself: Key_4 - Key_0 = 4 gives "4".
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(u'0' + (key - Qt::Key_0))));
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(u'0' + (key - Qt::Key_0))));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(grid, &down);
        // Only the press is timed; the release and the queued work that processEvents runs fall
        // outside keypress_ms.
        times.append(timer.nsecsElapsed() / 1e6);
        QCoreApplication::sendEvent(grid, &up);
        QCoreApplication::processEvents();
    }
    const int metadataReads = inspector ? int(delegate.inspector().controller().generation() - reads) : 0;
    if (delegate.ratingStore().rating(first) != 3) {
        std::fprintf(stderr, "keypress: the key presses did not rate the selected image\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("items=%d keypress_ms=%.3f keypress_p99_ms=%.3f refilters=%d grid_reloads=%d metadata_reads=%d\n", count,
                times[times.size() / 2], times[times.size() * 99 / 100], refilters, reloads, metadataReads);
    // Pending rating writes finish before the return, at which the temporary home is removed.
    delegate.ratingStore().waitForWrites();
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("keypress", "DIR --items N [--inspector]", keypressCommand);

// lumetta-bench open DIR [--bucket 0-4]: opens a flat folder in the real window
// (offscreen) and times how long the first screen takes to show a picture in
// every cell (a quick picture or the thumbnail), and to show every thumbnail.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "AppDelegate.h"
#include "grid/GridCollectionView.h"
#include "grid/ImageCell.h"
#include "library/DirectoryScanner.h"
#include "library/ItemSorter.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Every cell of the first screen is configured and shows its thumbnail, or
// with `anyPicture` its quick picture or its thumbnail.
bool firstScreenShown(const GridCollectionView& grid, AppDelegate& delegate, bool anyPicture, int& cells)
{
    const QRect viewport = grid.viewport()->rect();
    cells = 0;
    for (qsizetype flat = 0; flat < delegate.context().visibleItems().size(); ++flat) {
        const std::optional<GridIndexPath> path = delegate.context().sections().indexPath(flat);
        if (!path)
            break;
        const QRect rect = grid.visualRect(*path);
        if (rect.top() >= viewport.bottom())
            break;
        if (!rect.intersects(viewport))
            continue;
        const ImageCell* cell = grid.visibleCell(*path);
        if (!cell || !(anyPicture ? cell->view().hasPicture() : cell->view().hasThumbnail()))
            return false;
        ++cells;
    }
    return cells > 0;
}

int openCommand(const QStringList& args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "open: DIR [--bucket 0-4]\n");
        return 2;
    }
    const QString directory = args.first();
    const qsizetype bucketAt = args.indexOf(QStringLiteral("--bucket"));
    const int bucket = bucketAt >= 0 && bucketAt + 1 < args.size() ? args[bucketAt + 1].toInt() : 0;

    // Settings go to a throwaway folder; the thumbnail cache is the real one,
    // so a second run shows the warm case.
    QTemporaryDir settingsHome;
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toUtf8());
    Settings().setThumbBucket(bucket);

    // The scan and sort alone, as the load runs them, to tell them apart from the rest.
    QElapsedTimer timer;
    timer.start();
    DirectoryScanner::ScanResult scan = DirectoryScanner::scan(directory, false);
    ItemSorter::sort(scan.items, SortKey::name, true);
    const double scanMs = timer.nsecsElapsed() / 1e6;

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching({});
    auto* grid = delegate.window()->findChild<GridCollectionView*>();
    timer.restart();
    delegate.loadDirectory(directory);
    int cells = 0;
    double firstPictureMs = -1;
    const bool shown = BenchSupport::runUntil(
        [&] {
            if (firstPictureMs < 0 && firstScreenShown(*grid, delegate, true, cells))
                firstPictureMs = timer.nsecsElapsed() / 1e6;
            return firstScreenShown(*grid, delegate, false, cells);
        },
        60000);
    const double totalMs = timer.nsecsElapsed() / 1e6;
    std::printf("items=%lld scan_sort_ms=%.1f open_to_first_screen_ms=%.1f first_picture_ms=%.1f after_scan_ms=%.1f "
                "cells=%d%s\n",
                static_cast<long long>(delegate.library().items().size()), scanMs, totalMs, firstPictureMs,
                totalMs - scanMs, cells, shown ? "" : " incomplete");
    return shown ? 0 : 1;
}

} // namespace

LUMETTA_BENCH_COMMAND("open", "DIR [--bucket 0-4]", openCommand);

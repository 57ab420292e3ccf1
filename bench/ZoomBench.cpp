// lumetta-bench zoom DIR [--dwell MS] [--files N] [--runs R]
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "ZoomableImageView.h"
#include "decoding/DecodeWorkerPool.h"
#include "preview/PreviewModel.h"
#include "preview/PreviewPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int limitMs = 60000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Opens a fresh preview on `files[index]`, looks at it for `dwellMs` once its
// screen image is on show, and presses Z: milliseconds from the key to
// full-size pixels painted over all the view shows at 100 % (the region
// around the spot or the full image), or a negative number when they never came.
double zoomOnce(const QStringList& files, qsizetype index, int dwellMs)
{
    PreviewModel model;
    model.present(files, index);
    PreviewPanel& panel = model.panel();
    ZoomableImageView* view = panel.imageView();
    if (!BenchSupport::runUntil([&] { return panel.showsSharpImage(); }, limitMs))
        return -1;
    QElapsedTimer looking;
    looking.start();
    BenchSupport::runUntil([&] { return looking.elapsed() >= dwellMs; }, dwellMs + 1000);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::sendEvent(&panel, &press);
    if (!view->isZoomed() || !BenchSupport::runUntil([&] { return view->showsActualPixels(); }, limitMs))
        return -1;
    view->repaint();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    // The full image still decoding must not run into the next measure.
    BenchSupport::runUntil([&] { return !view->fullImage().isNull(); }, limitMs);
    model.closePanel();
    return elapsed;
}

int zoomCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int dwellMs = BenchSupport::takeOption(args, QStringLiteral("--dwell")).value_or(QStringLiteral("0")).toInt();
    const int fileCount = BenchSupport::takeOption(args, QStringLiteral("--files")).value_or(QStringLiteral("5")).toInt();
    const int runs = BenchSupport::takeOption(args, QStringLiteral("--runs")).value_or(QStringLiteral("3")).toInt();
    if (args.size() != 1 || dwellMs < 0 || fileCount <= 0 || runs <= 0 || !qobject_cast<QApplication*>(qApp)) {
        std::fprintf(stderr, "zoom: DIR [--dwell MS] [--files N] [--runs R]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args.first());
    if (files.isEmpty()) {
        std::fprintf(stderr, "zoom: no images\n");
        return 1;
    }
    DecodeWorkerPool::shared().startAll(); // once per app run: not measured
    const qsizetype measured = std::min<qsizetype>(fileCount, files.size());
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < measured; ++i) {
            const double ms = zoomOnce(files, i, dwellMs);
            if (ms < 0) {
                std::fprintf(stderr, "zoom: %s never showed at 100 %%\n", qPrintable(files[i]));
                return 1;
            }
            times.push_back(ms);
        }
    }
    std::printf("files=%lld runs=%d dwell_ms=%d zoom_ms=%.1f zoom_max_ms=%.1f peak_rss_mb=%.1f\n",
                static_cast<long long>(measured), runs, dwellMs, median(times),
                *std::max_element(times.begin(), times.end()), BenchSupport::peakRssMb());
    return 0;
}

} // namespace

// The preview is a widget: the QApplication comes from the factory the grid commands install.
LUMETTA_BENCH_COMMAND("zoom", "DIR [--dwell MS] [--files N] [--runs R]", zoomCommand);

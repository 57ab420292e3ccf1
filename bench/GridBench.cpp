// lumetta-bench grid [--items N] [--bucket B] [--frames N] [--name-sort]
// lumetta-bench grid-shot FILE [--size WxH] [--bucket B] [--images DIR] [--dark]
#include "BenchCommand.h"
#include "BenchSupport.h"
#include "GridBenchSource.h"

#include "grid/GridCollectionView.h"
#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>

namespace {

// The five grid sizes in points. The grid command times each one unless --bucket picks a single
// size.
constexpr int bucketSizes[] = {96, 128, 176, 256, 352};

// Installed as the factory because both grid commands create, show and paint widgets, which a
// plain QCoreApplication cannot host.
std::unique_ptr<QCoreApplication> makeWidgetsApplication(int& argc, char** argv)
{
    // Headless by default; screenshots pick a real display with QT_QPA_PLATFORM.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

// Set during static initialisation, so the factory is in place before main() builds the
// application object.
const bool widgetsInstalled = BenchApplication::install(makeWidgetsApplication);

// A step index 0–4 or a size in points.
int bucketFromArgument(const QString& value)
{
    const int number = value.toInt();
    // 0–4 pick a step, so 2 gives 176. Any other number, such as 200, is used as the size itself.
    // Text that is not a number parses as 0 and gives 96.
    return number >= 0 && number < int(std::size(bucketSizes)) ? bucketSizes[number] : number;
}

QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    // Unlike takeOption, this leaves args unchanged and reads only the first occurrence. It
    // returns fallback when the option is missing or has no value after it.
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

void configureView(GridCollectionView& view, GridBenchSource& source, int bucket, QSize size)
{
    view.setThumbnailSource(source.thumbnailSource());
    view.setItemSize(QSize(bucket + 10, bucket + 30));
    view.setDataSource(&source);
    view.resize(size);
    view.show();
    // One pass of events lets show and resize take effect before anything is timed or grabbed.
    QCoreApplication::processEvents();
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // Nearest rank on the sorted times. With 200 times and fraction 0.99 the index is 0.99×199+0.5
    // = 197.51, truncated to 197; min keeps the index inside the vector.
    const size_t index = std::min(values.size() - 1, size_t(fraction * (values.size() - 1) + 0.5));
    return values[index];
}

int gridCommand(const QStringList& args)
{
    // Options are only looked up, so unknown arguments are ignored rather than rejected.
    const qsizetype items = option(args, QStringLiteral("--items"), QStringLiteral("100000")).toLongLong();
    const int maxFrames = option(args, QStringLiteral("--frames"), QStringLiteral("1500")).toInt();
    const bool dated = !args.contains(QStringLiteral("--name-sort"));
    std::vector<int> buckets(std::begin(bucketSizes), std::end(bucketSizes));
    if (const QString bucket = option(args, QStringLiteral("--bucket")); !bucket.isEmpty())
        buckets = {bucketFromArgument(bucket)};

    std::printf("items=%lld sections=%s viewport=1280x820 dpr=%.1f\n", static_cast<long long>(items),
                dated ? "days" : "one", qApp->devicePixelRatio());
    for (const int bucket : buckets) {
        QList<QImage> thumbnails;
        // Thumbnails are made in device pixels so they need no scaling at a high pixel ratio. The
        // 48 pictures repeat across all items.
        const int shortSide = int(bucket * qApp->devicePixelRatio());
        for (int seed = 0; seed < 48; ++seed)
            thumbnails.append(GridBenchSource::syntheticThumbnail(seed, shortSide));
        // No names means synthetic file names, and missingEvery 0 means every item has a
        // thumbnail.
        GridBenchSource source({items, dated, bucket, thumbnails, {}, 0});
        GridCollectionView view;
        configureView(view, source, bucket, QSize(1280, 820));

        QWidget* viewport = view.viewport();
        // The buffer is sized in device pixels and tagged with the ratio, so render paints at the
        // resolution the screen would show.
        QImage frame(viewport->size() * viewport->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(viewport->devicePixelRatioF());
        QScrollBar* bar = view.verticalScrollBar();
        std::vector<double> times;
        QElapsedTimer timer;
        // One frame: scroll a page (cells leave, are reused and configured) and paint it all.
        while (int(times.size()) < maxFrames) {
            timer.start();
            // setValue clamps at the maximum. The last step therefore lands on the end, and the
            // check below ends the run after that frame is timed.
            bar->setValue(bar->value() + bar->pageStep());
            viewport->render(&frame);
            times.push_back(timer.nsecsElapsed() / 1e6);
            if (bar->value() >= bar->maximum())
                break;
        }
        // prefetched is the total of index paths the view passed to prefetch while this bucket was
        // scrolled.
        std::printf("bucket=%d items_per_row=%d frames=%zu median_ms=%.2f p99_ms=%.2f max_ms=%.2f prefetched=%lld\n",
                    bucket, view.itemsPerRow(), times.size(), percentile(times, 0.5), percentile(times, 0.99),
                    *std::max_element(times.begin(), times.end()), static_cast<long long>(source.prefetched()));
    }
    return 0;
}

// Decodes the pictures of a folder at thumbnail size; names[i] is the file of images[i].
QList<QImage> loadThumbnails(const QString& directory, int shortSide, QStringList& names)
{
    QList<QImage> images;
    for (const QString& path : BenchSupport::imageFiles(directory)) {
        // Opened by its bytes: a reader given the name would reach another file.
        QFile file;
        if (!NativeFile::openForReading(file, path))
            continue;
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        // The size is read from the header so the reader can scale while decoding. Expanding makes
        // the short side equal shortSide, so 6000×4000 at 176 becomes 264×176. With no valid size,
        // the image is decoded full size.
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(shortSide, shortSide, Qt::KeepAspectRatioByExpanding));
        const QImage image = reader.read();
        // A name is added only with its image, which keeps names[i] matching images[i] when files
        // are skipped.
        if (!image.isNull()) {
            images.append(image);
            names.append(FilePath::fileNameOf(path));
        }
    }
    return images;
}

int gridShotCommand(const QStringList& args)
{
    // The output file must be the first argument; an option in that place means none was given.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "grid-shot: no output file given\n");
        return 2;
    }
    const QString output = args.first();
    const QStringList size = option(args, QStringLiteral("--size"), QStringLiteral("1060x820")).split(QLatin1Char('x'));
    // A size without an "x", such as "1060", gives a height of 0.
    const QSize viewSize(size.value(0).toInt(), size.value(1).toInt());
    const int bucket = bucketFromArgument(option(args, QStringLiteral("--bucket"), QStringLiteral("2")));
    if (args.contains(QStringLiteral("--dark"))) {
        qApp->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 32));
        dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
        dark.setColor(QPalette::Base, QColor(24, 24, 26));
        dark.setColor(QPalette::Text, QColor(235, 235, 240));
        dark.setColor(QPalette::Highlight, QColor(10, 100, 220));
        qApp->setPalette(dark);
    }

    const QString images = option(args, QStringLiteral("--images"));
    const int shortSide = int(bucket * qApp->devicePixelRatio());
    QStringList names;
    // Without --images, or when none of its files decode, 24 synthetic pictures are used. In that
    // case names stays empty and the items get synthetic names.
    QList<QImage> thumbnails = images.isEmpty() ? QList<QImage>() : loadThumbnails(images, shortSide, names);
    if (thumbnails.isEmpty()) {
        for (int seed = 0; seed < 24; ++seed)
            thumbnails.append(GridBenchSource::syntheticThumbnail(seed, shortSide));
    }

    // 400 dated items. missingEvery 17 makes the cached lookup return nothing for stamps divisible
    // by 17, so placeholders appear in the shot.
    GridBenchSource source({400, true, bucket, thumbnails, names, 17});
    GridCollectionView view;
    configureView(view, source, bucket, viewSize);
    // A selection across the first section boundary, and a scroll that pins a header.
    view.setSelectedIndexPaths({{0, 2}, {0, 3}, {1, 0}, {1, 1}});
    // A positive --scroll sets the vertical scroll position in pixels; zero or a value that is not
    // a number leaves the view at the top.
    if (const int scroll = option(args, QStringLiteral("--scroll")).toInt(); scroll > 0)
        view.verticalScrollBar()->setValue(scroll);
    // Lets the selection and scroll repaint before the view is grabbed.
    QCoreApplication::processEvents();
    // save picks the image format from the output file's extension.
    if (!view.grab().save(output)) {
        std::fprintf(stderr, "grid-shot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s %dx%d bucket=%d platform=%s\n", qPrintable(output), viewSize.width(), viewSize.height(), bucket,
                qPrintable(QGuiApplication::platformName()));
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("grid", "[--items N] [--bucket B] [--frames N] [--name-sort]", gridCommand);
LUMETTA_BENCH_COMMAND("grid-shot", "FILE [--size WxH] [--bucket B] [--images DIR] [--scroll PX] [--dark]", gridShotCommand);

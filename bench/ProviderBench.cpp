// lumetta-bench provider DIR --bucket B [--cold|--warm|--hot] [--cache DIR2] [--in-process]
// Generates in the decoder processes as the app does; --in-process runs the generator here.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "library/DirectoryScanner.h"
#include "decoding/DecodeWorkerPool.h"
#include "imageio/ThumbnailGenerator.h"
#include "thumbnails/ThumbnailProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

#include <cstdio>
#include <system_error>

namespace {

struct Request {
    QString url;
    qint64 stamp;
};

// Asks for every thumbnail at once, as a grid scrolled through the whole folder
// would, and returns when the last answer has arrived on the main thread.
int requestAll(ThumbnailProvider& provider, const QList<Request>& requests, int bucket)
{
    qsizetype answered = 0;
    int failed = 0;
    QEventLoop loop;
    for (const Request& request : requests) {
        provider.requestThumbnail(request.url, bucket, request.stamp, [&](const QImage& image) {
            failed += image.isNull();
            if (++answered == requests.size())
                loop.quit();
        });
    }
    if (!requests.isEmpty())
        loop.exec();
    return failed;
}

void report(const char* mode, qsizetype images, double seconds, int failed)
{
    std::printf("%s images=%lld seconds=%.3f images_per_s=%.1f peak_rss_mb=%.0f", mode,
                static_cast<long long>(images), seconds, images / seconds, BenchSupport::peakRssMb());
    std::printf(failed ? " failed=%d\n" : "\n", failed);
    std::fflush(stdout);
}

int runMode(const QString& mode, const QList<Request>& requests, int bucket, const QString& cacheDirectory,
            bool inProcess)
{
    if (mode == QLatin1String("cold"))
        QDir(cacheDirectory).removeRecursively();
    // Out of process as ThumbnailProvider::shared() makes it, over the cache folder chosen here.
    using Source = ThumbnailProvider::Source;
    const Source generator = inProcess ? Source([](const QString& path, int bucket, double scale) {
        return ThumbnailGenerator::generate(path, bucket, scale, true);
    }) : Source([](const QString& path, int bucket, double scale) {
        return DecodeWorkerPool::shared().measuredThumbnail(path, bucket, scale);
    });
    const Source fallback = inProcess ? Source(&ThumbnailGenerator::imageIOThumbnail)
                                      : Source([](const QString&, int, double) { return std::optional<QImage>(); });
    ThumbnailProvider provider(ThumbnailDiskCache(cacheDirectory, ThumbnailDiskCache::defaultMaxBytes,
                                                  ThumbnailDiskCache::defaultMaxCount, ThumbnailDiskCache::defaultMaxAge),
                               generator, fallback);
    provider.waitForIdle(); // the start-up cleanup is not what is measured
    if (!inProcess)
        DecodeWorkerPool::shared().startAll(); // nor starting the decoders, once per app run
    if (mode == QLatin1String("hot"))
        requestAll(provider, requests, bucket);

    QElapsedTimer timer;
    timer.start();
    const int failed = requestAll(provider, requests, bucket);
    // A cold run is done when its thumbnails are stored, not only shown.
    provider.waitForIdle();
    report(mode.toLatin1().constData(), requests.size(), timer.nsecsElapsed() / 1e9, failed);
    return 0;
}

int providerCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int bucket = BenchSupport::takeOption(args, QStringLiteral("--bucket")).value_or(QStringLiteral("176")).toInt();
    const QString cacheDirectory = BenchSupport::takeOption(args, QStringLiteral("--cache"))
                                       .value_or(QDir::tempPath() + QStringLiteral("/lumetta-bench-thumbnails"));
    QStringList modes;
    const bool inProcess = BenchSupport::takeFlag(args, QStringLiteral("--in-process"));
    for (const char* mode : {"cold", "warm", "hot"}) {
        if (BenchSupport::takeFlag(args, QStringLiteral("--") + QLatin1String(mode)))
            modes << QLatin1String(mode);
    }
    if (args.size() != 1 || bucket <= 0) {
        std::fprintf(stderr, "provider: DIR --bucket B [--cold|--warm|--hot] [--cache DIR2] [--in-process]\n");
        return 2;
    }

    QList<Request> requests;
    try {
        for (const ImageItem& item : DirectoryScanner::scan(args.first(), false).items)
            requests.append({item.url, ThumbnailKey::stampFor(item.modificationDate)});
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "provider: %s\n", error.what());
        return 1;
    }

    if (modes.size() == 1)
        return runMode(modes.first(), requests, bucket, cacheDirectory, inProcess);
    if (!modes.isEmpty()) {
        std::fprintf(stderr, "provider: one of --cold, --warm, --hot, or none for all three\n");
        return 2;
    }
    // All three, each in a fresh process of its own, so nothing is in memory
    // and the peak memory is the mode's own.
    for (const char* mode : {"--cold", "--warm", "--hot"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList childArguments{QStringLiteral("provider"), args.first(), QStringLiteral("--bucket"),
                                   QString::number(bucket), QStringLiteral("--cache"), cacheDirectory, QLatin1String(mode)};
        if (inProcess)
            childArguments << QStringLiteral("--in-process");
        child.start(QCoreApplication::applicationFilePath(), childArguments);
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
    }
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("provider", "DIR --bucket B [--cold|--warm|--hot] [--cache DIR2] [--in-process]", providerCommand);

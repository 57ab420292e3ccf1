// lumetta-bench ratings N
#include "BenchCommand.h"

#include "ratings/RatingStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int lookupCount = 100000;

QList<QString> makeImages(const QTemporaryDir& dir, const QString& prefix, int count)
{
    QList<QString> images;
    images.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("%1%2.jpg").arg(prefix).arg(i));
        QFile(path).open(QIODevice::WriteOnly);
        images.append(path);
    }
    return images;
}

double elapsedMs(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

int ratingsCommand(const QStringList& args)
{
    const int count = args.value(0).toInt();
    if (count < 1) {
        std::fprintf(stderr, "ratings: give the number of images\n");
        return 2;
    }
    QTemporaryDir dir;
    const QList<QString> rated = makeImages(dir, QStringLiteral("rated"), count);
    const QList<QString> unrated = makeImages(dir, QStringLiteral("unrated"), count);
    RatingStore store(dir.filePath(QStringLiteral("data/ratings.json")));

    // What the main thread pays, then how long until every sidecar is durably on disk.
    QElapsedTimer timer;
    timer.start();
    store.setRating(3, rated);
    const double setMs = elapsedMs(timer);
    store.waitForWrites();
    const double sidecarMs = elapsedMs(timer);

    // One key press once the file holds all N ratings: the main thread's
    // share, then the background save of the whole file.
    timer.restart();
    store.setRating(4, {rated.first()});
    const double setOneMs = elapsedMs(timer);
    store.waitForWrites();
    const double saveMs = elapsedMs(timer);

    timer.restart();
    qint64 checksum = 0;
    for (int i = 0; i < lookupCount; ++i)
        checksum += store.rating(rated[i % count]);
    const double lookupMs = elapsedMs(timer);

    // First look-ups of images without a rating: each sidecar is looked for
    // once, by the read-ahead a folder load starts.
    timer.restart();
    store.preloadSidecarRatings(unrated, [] { return false; });
    for (const QString& url : unrated)
        checksum += store.rating(url);
    const double firstLookupMs = elapsedMs(timer);

    std::printf("images=%d set_all_ms=%.1f sidecar_writes_ms=%.1f set_one_ms=%.2f first_lookups_ms=%.1f "
                "lookups=%d lookup_ms=%.1f checksum=%lld save_one_ms=%.1f\n",
                count, setMs, sidecarMs, setOneMs, firstLookupMs, lookupCount, lookupMs,
                static_cast<long long>(checksum), saveMs);
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("ratings", "N", ratingsCommand);

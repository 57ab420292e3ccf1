// lumetta-bench watch DIR --events N: creates N files in DIR in one burst and
// reports how many change callbacks that gave and how long the first took.
#include "BenchCommand.h"

#include "folders/DirectoryWatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Long enough after the first callback for a second one to show, if the burst gave two.
constexpr int quietMs = 3 * DirectoryWatcher::debounceMs;

int watchCommand(const QStringList& args)
{
    const qsizetype eventsAt = args.indexOf(QStringLiteral("--events"));
    const int count = eventsAt >= 0 && eventsAt + 1 < args.size() ? args[eventsAt + 1].toInt() : 0;
    if (args.isEmpty() || count < 1) {
        std::fprintf(stderr, "watch: DIR --events N\n");
        return 2;
    }
    const QString directory = args.first();
    QStringList created;
    for (int i = 0; i < count; ++i)
        created.append(directory + QStringLiteral("/lumetta-watch-bench-%1.jpg").arg(i));

    DirectoryWatcher watcher;
    QElapsedTimer timer;
    int callbacks = 0;
    double firstMs = -1;
    watcher.onChange = [&] {
        if (callbacks++ == 0)
            firstMs = timer.nsecsElapsed() / 1e6;
    };
    watcher.watch({directory});

    timer.start();
    for (const QString& path : std::as_const(created)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "watch: cannot create files in %s\n", qPrintable(directory));
            return 1;
        }
    }
    const QDeadlineTimer limit(60000);
    while (callbacks == 0 && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const QDeadlineTimer quiet(quietMs);
    while (!quiet.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    watcher.stop();
    for (const QString& path : std::as_const(created))
        QFile::remove(path);
    std::printf("events=%d callbacks=%d first_ms=%.1f\n", count, callbacks, firstMs);
    return callbacks == 1 ? 0 : 1;
}

} // namespace

LUMETTA_BENCH_COMMAND("watch", "DIR --events N", watchCommand);

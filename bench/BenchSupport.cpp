/*
 * Shared plumbing for the image bench commands: it lists a folder's files, spreads indexes over a
 * thread pool, times a run and prints its summary line, reads peak memory, pulls options out of
 * the argument list, and turns the Qt event loop until a condition holds. runImages is built on
 * runParallel, which hands indexes out from one shared atomic counter. So `work` must tolerate
 * calls from several threads at once, and items finish in no fixed order.
 */
#include "BenchSupport.h"

#include "library/DirectoryScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace BenchSupport {

QStringList imageFiles(const QString& directory)
{
    QStringList files;
    // A scan that throws std::system_error gives an empty list, so a command runs over zero files
    // instead of aborting.
    try {
        for (const ImageItem& item : DirectoryScanner::scan(directory, false).items)
            files.append(item.url);
    } catch (const std::system_error&) {
        return {};
    }
    files.sort();
    return files;
}

void runParallel(qsizetype count, int threads, const std::function<void(qsizetype)>& work)
{
    // Any thread count of zero or below means one worker per core, as Qt reports it.
    const int workers = threads > 0 ? threads : QThread::idealThreadCount();
    std::atomic<qsizetype> next{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < workers; ++i) {
        pool.emplace_back([&] {
            // Each worker claims the next unclaimed index until the counter passes `count`. With 3
            // workers and count 10, each of 0–9 is taken once, in whatever order the threads reach
            // the counter.
            for (qsizetype index = next++; index < count; index = next++)
                work(index);
        });
    }
    // Joining before returning keeps `next` and `work` alive for every worker, since both are
    // captured by reference.
    for (std::thread& thread : pool)
        thread.join();
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

std::optional<QString> takeOption(QStringList& args, const QString& option)
{
    const qsizetype at = args.indexOf(option);
    // An option given last, with no value after it, counts as absent and is left in args.
    if (at < 0 || at + 1 >= args.size())
        return std::nullopt;
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

bool takeFlag(QStringList& args, const QString& flag)
{
    // Every copy of the flag is removed, and the flag counts as given if at least one was there.
    return args.removeAll(flag) > 0;
}

void runImages(const QStringList& files, int threads, const std::function<bool(qsizetype)>& work)
{
    // Atomic because all workers count their failures into it.
    std::atomic<int> failed{0};
    QElapsedTimer timer;
    timer.start();
    runParallel(files.size(), threads, [&](qsizetype i) {
        if (!work(i))
            ++failed;
    });
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("images=%lld failed=%d seconds=%.3f images_per_s=%.1f peak_rss_mb=%.0f\n",
                static_cast<long long>(files.size()), failed.load(), seconds, files.size() / seconds, peakRssMb());
}

bool runUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    // This 1 ms timer keeps events arriving, so WaitForMoreEvents returns about every millisecond.
    // That way `done` and the limit are checked again even when nothing else happens.
    tick.start(1);
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace BenchSupport

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Helpers shared by the image sub-commands of lumetta-bench.
namespace BenchSupport {

// The image files of a folder (not recursive), sorted by path.
QStringList imageFiles(const QString& directory);

// Calls `work(index)` for every index below `count` on `threads` threads
// (0: one per core), one item at a time per thread, the way our pools run files.
void runParallel(qsizetype count, int threads, const std::function<void(qsizetype)>& work);

// Highest resident memory of this process so far, in MiB.
double peakRssMb();

// Runs `work` over every file as runParallel does, timing it, and prints the
// image commands' result line:
//   images=N failed=F seconds=X images_per_s=R peak_rss_mb=M
// `work` returns whether that file succeeded.
void runImages(const QStringList& files, int threads, const std::function<bool(qsizetype)>& work);

// The value after `option` in `args` (and removes both), or absent.
std::optional<QString> takeOption(QStringList& args, const QString& option);
bool takeFlag(QStringList& args, const QString& flag);

// Runs the event loop until `done` holds; false after `limitMs`.
bool runUntil(const std::function<bool()>& done, int limitMs);

} // namespace BenchSupport

// lumetta-bench convert DIR OUT [--threads T]
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "imageio/ImageSource.h"
#include "imageio/ImageWriter.h"
#include "platform/FilePath.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace {

// What an export with conversion does per file: upright, long side ≤ 2048, JPEG q0.85.
bool convert(const QString& source, const QString& target)
{
    const std::optional<ImageSource> image = ImageSource::open(source);
    const std::optional<QImage> decoded = image ? image->thumbnail(2048) : std::nullopt;
    // A file that does not open, does not decode or fails to write falls through to the unlink.
    // The unlink removes any partial target, so OUT holds only finished JPEGs.
    if (decoded && ImageWriter::writeJPEG(*decoded, target, ImageWriter::exportQuality))
        return true;
    ::unlink(FilePath::toNative(target).constData());
    return false;
}

int convertCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    if (args.size() != 2) {
        std::fprintf(stderr, "convert: DIR OUT [--threads T]\n");
        return 2;
    }
    const QStringList files = BenchSupport::imageFiles(args[0]);
    const QString out = args[1];
    // The result is not checked; if OUT cannot be created, every write fails and counts as failed.
    QDir().mkpath(out);
    BenchSupport::runImages(files, threads, [&](qsizetype i) {
        // The target keeps the whole source name and adds .jpg, so A.CR3 and A.JPG become
        // A.CR3.jpg and A.JPG.jpg and do not overwrite each other.
        return convert(files[i], out + QLatin1Char('/') + FilePath::fileNameOf(files[i]) + QStringLiteral(".jpg"));
    });
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("convert", "DIR OUT [--threads T]", convertCommand);

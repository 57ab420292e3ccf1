// lumetta-bench thumbs DIR --bucket B --scale S [--threads T] [--path generator|full] [--out DIR2]
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "imageio/ImageScaling.h"
#include "imageio/ImageSource.h"
#include "imageio/ImageWriter.h"
#include "imageio/ThumbnailGenerator.h"
#include "platform/FilePath.h"

#include <QDir>

#include <cstdio>

namespace {

// The plain decode path the thumbnail provider falls back to: long side = bucket × scale.
std::optional<QImage> fullPathThumbnail(const QString& path, int side)
{
    const std::optional<ImageSource> source = ImageSource::open(path);
    return source ? source->thumbnail(side) : std::nullopt;
}

int thumbsCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int bucket = BenchSupport::takeOption(args, QStringLiteral("--bucket")).value_or(QStringLiteral("352")).toInt();
    const double scale = BenchSupport::takeOption(args, QStringLiteral("--scale")).value_or(QStringLiteral("2")).toDouble();
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    const QString path = BenchSupport::takeOption(args, QStringLiteral("--path")).value_or(QStringLiteral("generator"));
    const QString out = BenchSupport::takeOption(args, QStringLiteral("--out")).value_or(QString());
    if (args.size() != 1 || bucket <= 0 || scale <= 0 || (path != QLatin1String("generator") && path != QLatin1String("full"))) {
        std::fprintf(stderr, "thumbs: DIR --bucket B --scale S [--threads T] [--path generator|full] [--out DIR2]\n");
        return 2;
    }
    if (!out.isEmpty())
        QDir().mkpath(out);
    const QStringList files = BenchSupport::imageFiles(args.first());
    const bool generator = path == QLatin1String("generator");
    BenchSupport::runImages(files, threads, [&](qsizetype i) {
        const std::optional<QImage> image = generator ? ThumbnailGenerator::generate(files[i], bucket, scale)
                                                      : fullPathThumbnail(files[i], int(bucket * scale));
        if (!image)
            return false;
        if (out.isEmpty())
            return true;
        const QString target = out + QLatin1Char('/') + FilePath::fileNameOf(files[i]) + QStringLiteral(".jpg");
        return ImageWriter::writeJPEG(*image, target, ImageWriter::thumbnailQuality);
    });
    return 0;
}

} // namespace

LUMETTA_BENCH_COMMAND("thumbs", "DIR --bucket B --scale S [--threads T] [--path generator|full] [--out DIR2]", thumbsCommand);

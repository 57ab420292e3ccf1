// lumetta-bench thumbs DIR --bucket B --scale S [--threads T] [--path generator|full] [--out DIR2] [--in-process] [--no-measures]
// Decodes in the decoder processes as the app does; --in-process calls the decoders' own functions here.
// The generator measures each image as the app's thumbnails do; --no-measures leaves that out.
#include "BenchCommand.h"
#include "BenchSupport.h"

#include "imageio/ImageScaling.h"
#include "imageio/ImageSource.h"
#include "imageio/ImageWriter.h"
#include "imageio/ThumbnailGenerator.h"
#include "decoding/DecodeWorkerPool.h"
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

// The thumbnail the chosen path makes, in a decoder process or here.
std::optional<QImage> thumbnail(const QString& path, int bucket, double scale, bool generator, bool measure,
                                bool inProcess)
{
    const int side = int(bucket * scale);
    if (inProcess)
        return generator ? ThumbnailGenerator::generate(path, bucket, scale, measure) : fullPathThumbnail(path, side);
    DecodeWorkerPool& decoders = DecodeWorkerPool::shared();
    if (!generator)
        return decoders.fittedThumbnail(path, side);
    return measure ? decoders.measuredThumbnail(path, bucket, scale) : decoders.thumbnail(path, bucket, scale);
}

int thumbsCommand(const QStringList& arguments)
{
    QStringList args = arguments;
    const int bucket = BenchSupport::takeOption(args, QStringLiteral("--bucket")).value_or(QStringLiteral("352")).toInt();
    const double scale = BenchSupport::takeOption(args, QStringLiteral("--scale")).value_or(QStringLiteral("2")).toDouble();
    const int threads = BenchSupport::takeOption(args, QStringLiteral("--threads")).value_or(QStringLiteral("0")).toInt();
    const QString path = BenchSupport::takeOption(args, QStringLiteral("--path")).value_or(QStringLiteral("generator"));
    const QString out = BenchSupport::takeOption(args, QStringLiteral("--out")).value_or(QString());
    const bool inProcess = BenchSupport::takeFlag(args, QStringLiteral("--in-process"));
    const bool measure = !BenchSupport::takeFlag(args, QStringLiteral("--no-measures"));
    if (args.size() != 1 || bucket <= 0 || scale <= 0 || (path != QLatin1String("generator") && path != QLatin1String("full"))) {
        std::fprintf(stderr, "thumbs: DIR --bucket B --scale S [--threads T] [--path generator|full] [--out DIR2] [--in-process] [--no-measures]\n");
        return 2;
    }
    if (!out.isEmpty())
        QDir().mkpath(out);
    const QStringList files = BenchSupport::imageFiles(args.first());
    const bool generator = path == QLatin1String("generator");
    if (!inProcess)
        DecodeWorkerPool::shared().startAll(); // once per app run, not per folder: not measured
    BenchSupport::runImages(files, threads, [&](qsizetype i) {
        const std::optional<QImage> image = thumbnail(files[i], bucket, scale, generator, measure, inProcess);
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

LUMETTA_BENCH_COMMAND("thumbs", "DIR --bucket B --scale S [--threads T] [--path generator|full] [--out DIR2] [--in-process] [--no-measures]", thumbsCommand);

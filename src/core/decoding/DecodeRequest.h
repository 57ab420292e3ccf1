#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSize>

#include <chrono>
#include <optional>

// One piece of work for a decoder process: what to do and with which files.
// Paths travel as their bytes, so names that are not UTF-8 reach the same file.
// Adding a kind: a value here, its time limit in timeLimit(), what the decoder
// does for it in DecodeServer, its reply in DecodeReply, and the typed call in
// DecodeWorkerPool.
struct DecodeRequest {
    enum class Kind : quint8 {
        thumbnail,       // ThumbnailGenerator::generate, else imageIOThumbnail: paths[0], bucket, scale
        fittedThumbnail, // ImageSource::thumbnail: paths[0], longer side at most `size`
        properties,      // ImageSource::properties: paths[0]
        image,           // ImageSource::image: paths[0]
        captureDates,    // CaptureDate::readWithMarks of every path, one reply each
        screenImage,     // ScreenImage::decode: paths[0], fitted inside `target`
        measuredThumbnail, // thumbnail, its source measured (MeasuresNote)
        fullImageRegion, // FullImageRegion::decode: paths[0], `target` pixels around `center`
        quickPicture,    // a RAW or HEIF embedded thumbnail covering `size`, else QuickPicture::read: paths[0]
    };
    // The highest kind a decoder accepts: move it along when adding one.
    static constexpr Kind lastKind = Kind::quickPicture;

    Kind kind = Kind::thumbnail;
    QList<QByteArray> paths;
    int size = 0;
    double scale = 1;
    QSize target;
    QPointF center;

    // How long one reply may take before the decoder counts as hung and is killed.
    std::chrono::milliseconds timeLimit() const;

    QByteArray encoded() const;
    static std::optional<DecodeRequest> decoded(const QByteArray& bytes);
};

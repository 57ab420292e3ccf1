#pragma once

#include "DecodeRequest.h"
#include "ExitWatcher.h"
#include "MessageChannel.h"
#include "ProcessLauncher.h"
#include "imageio/ImageProperties.h"
#include "imageio/CaptureDate.h"
#include "imageio/FullImageRegion.h"
#include "platform/UniqueFd.h"

#include <QImage>
#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// Image decoding away from the app: every call is answered by one of a few
// decoder processes, each under a time limit per request and a ceiling on its
// memory, so a file that hangs or bombs a decoder costs that file and nothing
// else. A decoder that fails is killed and a fresh one takes its place on the
// next call; its file counts as unreadable. The calls mirror the in-process
// functions they run and block the calling thread (never the main thread):
// call them from work queues. Thread-safe.
class DecodeWorkerPool {
public:
    // One decoder per core, started when first needed.
    static DecodeWorkerPool& shared();

    // The decoder program: $LUMETTA_DECODER, else lumetta-decoder beside the
    // running program, else the one this build made.
    static QString decoderExecutable();

    DecodeWorkerPool(const QString& executable, int size);
    // Kills the decoders without waiting for them.
    ~DecodeWorkerPool();
    DecodeWorkerPool(const DecodeWorkerPool&) = delete;
    DecodeWorkerPool& operator=(const DecodeWorkerPool&) = delete;

    // ThumbnailGenerator::generate, else ThumbnailGenerator::imageIOThumbnail;
    // measured, it carries its source's measures (MeasuresNote).
    std::optional<QImage> thumbnail(const QString& path, int bucket, double scale);
    std::optional<QImage> measuredThumbnail(const QString& path, int bucket, double scale);
    // ImageSource::thumbnail: upright, longer side at most `maxPixelSize`.
    std::optional<QImage> fittedThumbnail(const QString& path, int maxPixelSize);
    // The picture a file carries, for a cell of `side` pixels: a RAW's or HEIF's
    // embedded thumbnail that covers it (ThumbnailGenerator::embeddedThumbnail),
    // else QuickPicture::read, longer side at least `side` where it is larger.
    std::optional<QImage> quickPicture(const QString& path, int side);
    // ImageSource::properties.
    std::optional<ImageProperties> properties(const QString& path);
    // ImageSource::image.
    std::optional<QImage> image(const QString& path);
    // ImageSource::thumbnail at the image's full size: upright (the 100 % views).
    std::optional<QImage> fullImage(const QString& path);
    // FullImageRegion::decode: `size` pixels of the full image around `center`
    // (image coordinates), copied like screenImage; absent for formats other than JPEG.
    std::optional<FullImageRegion> fullImageRegion(const QString& path, QPointF center, QSize size);
    // ScreenImage::decode: upright, fitted inside `target` device pixels. Copied
    // into this process's own memory on the calling thread: the first paint of a
    // shared mapping faults in every page, which would cost a key press ~20 ms.
    std::optional<QImage> screenImage(const QString& path, QSize target);
    // CaptureDate::readWithMarks of each path, in order. A file that
    // hangs or kills its decoder goes without a date or marks; the rest are read.
    QList<CaptureDate::Reading> captureDates(const QStringList& paths);
    // Paths per captureDates call that make handing them over cheap beside the
    // reads, yet spread a folder of a few thousand over all decoders.
    static constexpr qsizetype captureDatesPerCall = 256;

    // Starts every decoder now and returns once each is ready, so that the
    // first files do not wait for decoders to load (benchmarks, start-up).
    void startAll();

    // Kills every decoder for good: calls under way and later calls fail at
    // once. For quitting, so nothing waits on a hung decode.
    void shutdown();

private:
    struct Slot {
        pid_t pid = 0;
        UniqueFd socket;
        bool busy = false;
    };

    // A slot with a running decoder, reserved for the caller; null once shut
    // down or when no decoder can be started.
    Slot* acquire();
    // Unhealthy: the decoder hung, died or broke the protocol; it is killed.
    void release(Slot* slot, bool healthy);
    // A watched decoder ended: collected now, its slot left to start a fresh one.
    void collect(pid_t pid);
    std::optional<MessageChannel::Message> call(const DecodeRequest& request);
    std::optional<QImage> imageCall(const DecodeRequest& request);

    const QByteArray m_executable;
    ProcessLauncher m_launcher;
    std::mutex m_lock;
    std::condition_variable m_freed;
    std::vector<Slot> m_slots;
    bool m_closed = false;
    // Last: its thread calls collect() until it is gone.
    ExitWatcher m_exits{[this](pid_t pid) { collect(pid); }};
};

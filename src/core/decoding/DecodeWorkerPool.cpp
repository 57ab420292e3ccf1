/*
 * Runs each decode request on one of a fixed set of slots, each holding a decoder's process id and
 * the app's end of its socket. A call acquires a free slot under m_lock, starting a decoder on the
 * launcher thread if the slot has none. It then sends the encoded request, reads one reply before
 * a deadline, and releases the slot. A failed exchange kills that decoder, so the slot starts a
 * fresh one next time. The exit watcher's thread calls collect when a watched decoder ends,
 * clearing the slot's pid so acquire replaces it. The typed wrappers build requests and turn
 * replies into results through DecodeReply.
 */
#include "DecodeWorkerPool.h"

#include "DecodeReply.h"
#include "DecoderProcess.h"

#include "platform/FilePath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <limits>
#include <sys/wait.h>

namespace {

MessageChannel::Deadline deadlineFor(const DecodeRequest& request)
{
    // Taken when the exchange begins, so one deadline bounds both the send and the receive that
    // follow.
    return std::chrono::steady_clock::now() + request.timeLimit();
}

DecodeRequest requestFor(DecodeRequest::Kind kind, const QString& path, int size = 0, double scale = 1)
{
    // Size and scale default to 0 and 1 for kinds that do not use them.
    return {kind, {FilePath::toNative(path)}, size, scale};
}

void reap(pid_t pid)
{
    // Blocks until the child is gone and retries only on EINTR; it is called only on processes
    // already sent SIGKILL.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

DecodeWorkerPool& DecodeWorkerPool::shared()
{
    // Built on first use; the constructor raises a thread count below 1 to one slot.
    static DecodeWorkerPool pool(decoderExecutable(), QThread::idealThreadCount());
    return pool;
}

QString DecodeWorkerPool::decoderExecutable()
{
    // A non-empty environment variable overrides both other choices.
    const QByteArray chosen = qgetenv("LUMETTA_DECODER");
    if (!chosen.isEmpty())
        return FilePath::fromNative(chosen);
    // applicationDirPath needs a QCoreApplication; without one, the path beside the program is not
    // tried.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/lumetta-decoder");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral(LUMETTA_DECODER_FALLBACK);
}

DecodeWorkerPool::DecodeWorkerPool(const QString& executable, int size)
    : m_executable(FilePath::toNative(executable))
    , m_slots(std::size_t(std::max(size, 1)))
{
}

DecodeWorkerPool::~DecodeWorkerPool()
{
    shutdown();
    // Killed ones that are gone already are collected; none is waited for.
    std::lock_guard locker(m_lock);
    for (const Slot& slot : m_slots) {
        if (slot.pid > 0)
            ::waitpid(slot.pid, nullptr, WNOHANG);
    }
}

void DecodeWorkerPool::shutdown()
{
    {
        std::lock_guard locker(m_lock);
        // From now on acquire returns null, including for the waiters woken below.
        m_closed = true;
        // Callers talking to a decoder now see its socket end and fail.
        for (const Slot& slot : m_slots) {
            if (slot.pid > 0)
                ::kill(slot.pid, SIGKILL);
        }
    }
    m_freed.notify_all();
}

DecodeWorkerPool::Slot* DecodeWorkerPool::acquire()
{
    std::unique_lock locker(m_lock);
    const auto free = [this] { return std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return !slot.busy; }); };
    // Wakes on shutdown or on a free slot; m_closed is checked first, so shutdown wins even when a
    // slot is free.
    m_freed.wait(locker, [&] { return m_closed || free() != m_slots.end(); });
    if (m_closed)
        return nullptr;
    Slot* slot = &*free();
    // Marked busy before the lock is dropped below, so no other caller takes this slot while its
    // decoder starts.
    slot->busy = true;
    // One that died while idle (killed from outside, say) is replaced now.
    if (slot->pid > 0 && ::waitpid(slot->pid, nullptr, WNOHANG) == slot->pid) {
        slot->pid = 0;
        slot->socket.reset();
    }
    if (slot->pid > 0)
        return slot;

    // Unlocked while spawning so that other calls go on. The launcher thread runs the start so
    // that the decoder's death signal is tied to that long-lived thread.
    locker.unlock();
    std::optional<DecoderProcess> process;
    m_launcher.run([&] { process = DecoderProcess::start(m_executable); });
    locker.lock();
    // If shutdown came during the spawn, its kills missed the new process. It must not enter the
    // slot and is killed and reaped below.
    if (process && !m_closed) {
        slot->pid = process->pid;
        slot->socket = std::move(process->socket);
        // Watched only after the pid is stored, so collect can find its slot.
        m_exits.watch(slot->pid);
        return slot;
    }
    if (!process)
        qWarning("Cannot start the image decoder %s", m_executable.constData());
    slot->busy = false;
    locker.unlock();
    m_freed.notify_one();
    if (process) {
        ::kill(process->pid, SIGKILL);
        reap(process->pid);
    }
    return nullptr;
}

void DecodeWorkerPool::release(Slot* slot, bool healthy)
{
    pid_t killed = 0;
    {
        std::lock_guard locker(m_lock);
        if (!healthy && slot->pid > 0) {
            ::kill(slot->pid, SIGKILL);
            // Clearing pid hides this process from collect, which looks slots up by pid; this
            // thread reaps it below.
            killed = std::exchange(slot->pid, 0);
            slot->socket.reset();
        }
        slot->busy = false;
    }
    m_freed.notify_one();
    // Still a zombie until now, so its id could not have gone to another process.
    if (killed > 0)
        reap(killed);
}

void DecodeWorkerPool::collect(pid_t pid)
{
    std::lock_guard locker(m_lock);
    // One the pool killed has left its slot and is collected by the killer.
    const auto slot = std::find_if(m_slots.begin(), m_slots.end(), [pid](const Slot& slot) { return slot.pid == pid; });
    // waitpid both confirms the exit and reaps the child; a pid no slot holds is left to whoever
    // killed it.
    if (slot == m_slots.end() || ::waitpid(pid, nullptr, WNOHANG) != pid)
        return;
    slot->pid = 0;
    // A caller talking to it keeps the socket until it sees the end and lets the slot go.
    if (!slot->busy)
        slot->socket.reset();
}

std::optional<MessageChannel::Message> DecodeWorkerPool::call(const DecodeRequest& request)
{
    Slot* slot = acquire();
    if (!slot)
        return std::nullopt;
    const MessageChannel::Deadline deadline = deadlineFor(request);
    std::optional<MessageChannel::Message> reply;
    // No descriptor is attached. The receive runs only after a full send, and any failure leaves
    // reply empty, which marks the decoder unhealthy.
    if (MessageChannel::send(slot->socket.get(), request.encoded(), -1, deadline))
        reply = MessageChannel::receive(slot->socket.get(), deadline);
    release(slot, reply.has_value());
    return reply;
}

void DecodeWorkerPool::startAll()
{
    // Takes every slot at once so that none is pinged twice; a slot acquire cannot fill is simply
    // left out.
    std::vector<Slot*> held;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (Slot* slot = acquire())
            held.push_back(slot);
    }
    // A request without a file: answered as soon as the decoder is up.
    const DecodeRequest ping{DecodeRequest::Kind::properties, {}, 0, 1};
    // All pings go out before any reply is read, so the decoders load side by side rather than one
    // after another.
    for (Slot* slot : held)
        MessageChannel::send(slot->socket.get(), ping.encoded(), -1, deadlineFor(ping));
    for (Slot* slot : held)
        release(slot, MessageChannel::receive(slot->socket.get(), deadlineFor(ping)).has_value());
}

std::optional<QImage> DecodeWorkerPool::imageCall(const DecodeRequest& request)
{
    const std::optional<MessageChannel::Message> reply = call(request);
    return reply ? DecodeReply::decodeImage(*reply) : std::nullopt;
}

std::optional<QImage> DecodeWorkerPool::thumbnail(const QString& path, int bucket, double scale)
{
    return imageCall(requestFor(DecodeRequest::Kind::thumbnail, path, bucket, scale));
}

std::optional<QImage> DecodeWorkerPool::measuredThumbnail(const QString& path, int bucket, double scale)
{
    return imageCall(requestFor(DecodeRequest::Kind::measuredThumbnail, path, bucket, scale));
}

std::optional<QImage> DecodeWorkerPool::fittedThumbnail(const QString& path, int maxPixelSize)
{
    return imageCall(requestFor(DecodeRequest::Kind::fittedThumbnail, path, maxPixelSize));
}

std::optional<QImage> DecodeWorkerPool::quickPicture(const QString& path, int side)
{
    return imageCall(requestFor(DecodeRequest::Kind::quickPicture, path, side));
}

std::optional<QImage> DecodeWorkerPool::image(const QString& path)
{
    return imageCall(requestFor(DecodeRequest::Kind::image, path));
}

std::optional<QImage> DecodeWorkerPool::fullImage(const QString& path)
{
    // The full image is a fitted thumbnail whose longer side may be as large as int allows.
    return fittedThumbnail(path, std::numeric_limits<int>::max());
}

std::optional<QImage> DecodeWorkerPool::screenImage(const QString& path, QSize target)
{
    DecodeRequest request = requestFor(DecodeRequest::Kind::screenImage, path);
    request.target = target;
    std::optional<QImage> image = imageCall(request);
    if (image)
        *image = image->copy();
    return image;
}

std::optional<FullImageRegion> DecodeWorkerPool::fullImageRegion(const QString& path, QPointF center, QSize size)
{
    DecodeRequest request = requestFor(DecodeRequest::Kind::fullImageRegion, path);
    request.center = center;
    request.target = size;
    const std::optional<QImage> image = imageCall(request);
    // The reply image carries the region's tag; when fromTagged rejects it, there is no region.
    std::optional<FullImageRegion> region = image ? FullImageRegion::fromTagged(*image) : std::nullopt;
    // Deep copy for the same reason as screenImage: the pixels leave the decoder's shared mapping.
    if (region)
        region->pixels = region->pixels.copy();
    return region;
}

std::optional<ImageProperties> DecodeWorkerPool::properties(const QString& path)
{
    const std::optional<MessageChannel::Message> reply = call(requestFor(DecodeRequest::Kind::properties, path));
    return reply ? DecodeReply::decodeProperties(reply->bytes) : std::nullopt;
}

QList<CaptureDate::Reading> DecodeWorkerPool::captureDates(const QStringList& paths)
{
    // One default reading per path, so a file that is skipped keeps the default.
    QList<CaptureDate::Reading> dates(paths.size());
    qsizetype next = 0;
    // Each pass hands every remaining path to one decoder. For example, with 5 paths and a decoder
    // that dies on the third, paths 0 and 1 get dates, next becomes 2 and then 3, and paths 3 and
    // 4 go to a fresh decoder.
    while (next < paths.size()) {
        Slot* slot = acquire();
        // On shutdown or when no decoder starts, the remaining paths keep default readings.
        if (!slot)
            break;
        DecodeRequest request{DecodeRequest::Kind::captureDates, {}, 0, 1};
        for (qsizetype i = next; i < paths.size(); ++i)
            request.paths.append(FilePath::toNative(paths[i]));
        // Each file has the time limit of its own; one reply per file.
        bool healthy = MessageChannel::send(slot->socket.get(), request.encoded(), -1, deadlineFor(request));
        while (healthy && next < paths.size()) {
            // A fresh deadline for each reply gives each file its own limit.
            const std::optional<MessageChannel::Message> reply = MessageChannel::receive(slot->socket.get(), deadlineFor(request));
            const std::optional<CaptureDate::Reading> date = reply ? DecodeReply::decodeCaptureDate(reply->bytes) : std::nullopt;
            healthy = date.has_value();
            if (!healthy)
                break;
            dates[next++] = *date;
        }
        release(slot, healthy);
        // The file the decoder was reading when it failed goes without a date;
        // the rest go on with a fresh decoder.
        if (!healthy)
            ++next;
    }
    return dates;
}

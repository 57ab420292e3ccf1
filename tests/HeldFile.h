#pragma once

#include "platform/UniqueFd.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace TestSupport {

// Files whose opening waits until release(), as on a network share that
// stopped answering: the kernel holds each open() of them until the test
// answers (fanotify permission events, which need root). Only the opens of
// the chosen opener wait; every other process goes through at once. A
// process that waits can still be killed.
class HeldFile {
public:
    enum class Opener {
        thisProcess, // the code under test, in this process
        decoder,     // the decoder processes, whoever started them
    };

    explicit HeldFile(const QString& path, Opener opener = Opener::thisProcess) : HeldFile(QStringList{path}, opener) {}

    HeldFile(const QStringList& paths, Opener opener)
        : m_opener(opener)
        , m_group(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY))
        , m_stop(::eventfd(0, EFD_CLOEXEC))
    {
        if (!m_group.isValid() || !m_stop.isValid())
            return;
        for (const QString& path : paths) {
            if (::fanotify_mark(m_group.get(), FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, QFile::encodeName(path).constData())
                != 0)
                return;
        }
        m_valid = true;
        m_answering = std::thread([this] { answer(); });
    }

    ~HeldFile() { release(); }
    Q_DISABLE_COPY_MOVE(HeldFile)

    bool isValid() const { return m_valid; }

    // Whether an open() is waiting on one of the files now.
    bool isHolding() const { return m_holding; }

    // Lets the held opens and all later ones go through: closing the group answers them.
    void release()
    {
        if (m_answering.joinable()) {
            const quint64 one = 1;
            (void)::write(m_stop.get(), &one, sizeof one);
            m_answering.join();
        }
        m_held.clear();
        m_holding = false;
        m_group.reset();
    }

private:
    bool isHeld(pid_t pid) const
    {
        if (m_opener == Opener::thisProcess)
            return pid == ::getpid();
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        return name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "lumetta-decoder";
    }

    // Lets through what is not held, keeps the rest waiting, until told to stop.
    void answer()
    {
        pollfd watched[2] = {{m_group.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
        while (::poll(watched, 2, -1) >= 0 && !(watched[1].revents & POLLIN)) {
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t size = ::read(m_group.get(), buffer, sizeof buffer);
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); size > 0 && FAN_EVENT_OK(event, size);
                 event = FAN_EVENT_NEXT(event, size)) {
                UniqueFd file(event->fd);
                if (isHeld(event->pid)) {
                    m_held.push_back(std::move(file));
                    m_holding = true;
                } else {
                    const fanotify_response allow{event->fd, FAN_ALLOW};
                    (void)::write(m_group.get(), &allow, sizeof allow);
                }
            }
        }
    }

    const Opener m_opener;
    UniqueFd m_group;
    UniqueFd m_stop;
    std::thread m_answering;
    std::vector<UniqueFd> m_held; // the answering thread's until it is joined
    std::atomic<bool> m_holding = false;
    bool m_valid = false;
};

} // namespace TestSupport

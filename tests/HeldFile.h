#pragma once

#include "platform/UniqueFd.h"

#include <QFile>
#include <QString>

#include <vector>

#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace TestSupport {

// A file whose opening by this process waits until release(), as on a
// network share that stopped answering: the kernel holds each open() of it
// until the test answers (fanotify permission events, which need root).
// Opens by other processes (the decoders making thumbnails) go through at
// once.
class HeldFile {
public:
    explicit HeldFile(const QString& path)
        : m_group(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY))
    {
        if (m_group.isValid()
            && ::fanotify_mark(m_group.get(), FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, QFile::encodeName(path).constData()) == 0)
            m_valid = true;
    }
    ~HeldFile() { release(); }
    Q_DISABLE_COPY_MOVE(HeldFile)

    bool isValid() const { return m_valid; }

    // Whether an open() by this process is waiting on the file now.
    bool isHolding()
    {
        alignas(fanotify_event_metadata) char buffer[4096];
        ssize_t size = 0;
        while (m_group.isValid() && (size = ::read(m_group.get(), buffer, sizeof buffer)) > 0) {
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, size);
                 event = FAN_EVENT_NEXT(event, size)) {
                UniqueFd file(event->fd);
                const fanotify_response allow{event->fd, FAN_ALLOW};
                if (event->pid == ::getpid())
                    m_held.push_back(std::move(file));
                else
                    ::write(m_group.get(), &allow, sizeof allow);
            }
        }
        return !m_held.empty();
    }

    // Lets the held opens and all later ones go through: closing the group answers them.
    void release()
    {
        m_held.clear();
        m_group.reset();
    }

private:
    UniqueFd m_group;
    std::vector<UniqueFd> m_held;
    bool m_valid = false;
};

} // namespace TestSupport

#pragma once

#include "platform/MainThread.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <utility>

// Runs work off the main thread and hands its result back to the main thread,
// only while the request is still current and its owner lives. Requests stay
// current until invalidate(): the owner has moved on (another image, the panel
// closed), so answers on their way are dropped and work not yet begun is
// skipped. Main thread only, except Ticket::isCurrent().
class AsyncLoader {
public:
    // The stamp of a request, for work that asks on its way whether it is still wanted.
    class Ticket {
    public:
        bool isCurrent() const { return m_generation == m_current->load(); }

    private:
        friend class AsyncLoader;
        Ticket(std::shared_ptr<const std::atomic<quint64>> current, quint64 generation)
            : m_current(std::move(current)), m_generation(generation)
        {
        }

        std::shared_ptr<const std::atomic<quint64>> m_current;
        quint64 m_generation;
    };

    // `owner`: the object the results are for; nothing is delivered once it is gone.
    explicit AsyncLoader(QObject* owner)
        : m_owner(owner)
    {
    }

    // Every request made so far stops being current.
    void invalidate() { ++*m_current; }
    quint64 generation() const { return m_current->load(); }
    Ticket ticket() const { return Ticket(m_current, m_current->load()); }

    // Runs `job()` on `queue` (given `queueArguments` too, a priority say), then
    // `deliver(result)` on the main thread, if the request is still current then.
    template <typename Queue, typename Job, typename Deliver, typename... QueueArguments>
    void run(Queue& queue, Job job, Deliver deliver, QueueArguments... queueArguments)
    {
        queue.async(
            [ticket = ticket(), owner = QPointer<QObject>(m_owner), job = std::move(job),
             deliver = std::move(deliver)] {
                if (!ticket.isCurrent())
                    return;
                MainThread::post([ticket, owner, deliver, result = job()] {
                    if (owner && ticket.isCurrent())
                        deliver(result);
                });
            },
            queueArguments...);
    }

private:
    QObject* m_owner;
    std::shared_ptr<std::atomic<quint64>> m_current = std::make_shared<std::atomic<quint64>>(0);
};

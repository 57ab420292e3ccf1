#pragma once

#include "platform/WorkQueue.h"

#include <QSemaphore>

// Holds a serial work queue until opened, so a test decides when background
// results arrive: everything queued meanwhile runs after the gate.
class QueueGate {
public:
    explicit QueueGate(WorkQueue& queue)
        : m_queue(queue)
    {
        m_queue.async([this] { m_open.acquire(); });
    }
    ~QueueGate() { open(); }

    // Lets the queued work run and waits for all of it.
    void open()
    {
        if (m_opened)
            return;
        m_opened = true;
        m_open.release();
        m_queue.waitForDone();
    }

private:
    WorkQueue& m_queue;
    QSemaphore m_open;
    bool m_opened = false;
};

#include "WorkQueue.h"

#include <QRunnable>

WorkQueue::WorkQueue(const QString& label, Kind kind, QThread::Priority priority)
    : m_label(label)
{
    m_pool->setObjectName(label);
    if (kind == Kind::Serial)
        m_pool->setMaxThreadCount(1);
    m_pool->setThreadPriority(priority);
    // Idle threads are cheap to keep and costly to restart on every scroll.
    m_pool->setExpiryTimeout(30000);
}

WorkQueue::~WorkQueue()
{
    if (m_pool)
        m_pool->waitForDone();
}

void WorkQueue::async(std::function<void()> task)
{
    m_pool->start(QRunnable::create(std::move(task)));
}

void WorkQueue::waitForDone() { m_pool->waitForDone(); }

bool WorkQueue::waitForDone(std::chrono::milliseconds timeout)
{
    return m_pool->waitForDone(int(timeout.count()));
}

void WorkQueue::abandon()
{
    m_pool->clear();
    // Deliberately never deleted: deleting a pool waits for its threads, and
    // a running task still uses it when it returns.
    (void)m_pool.release();
}

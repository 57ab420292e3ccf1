/*
 * Pending tasks sit in a map from priority to stack, highest priority first, and one pool runner
 * starts per task; each runner pops whatever is most urgent when it begins, not the task that
 * started it. The mutex guards only the stacks; tasks run outside it.
 */
#include "PriorityWorkQueue.h"

#include <QRunnable>

PriorityWorkQueue::PriorityWorkQueue(const QString& label, QThread::Priority threadPriority, int maxThreads)
    : m_label(label)
{
    m_pool.setObjectName(label);
    m_pool.setMaxThreadCount(maxThreads);
    m_pool.setThreadPriority(threadPriority);
    // Idle pool threads exit after 30 seconds.
    m_pool.setExpiryTimeout(30000);
}

// Waits for every runner, so none touches the stacks or the mutex after they are destroyed.
PriorityWorkQueue::~PriorityWorkQueue() { m_pool.waitForDone(); }

void PriorityWorkQueue::async(std::function<void()> task, int priority)
{
    {
        QMutexLocker locker(&m_mutex);
        m_stacks[priority].push_back(std::move(task));
    }
    // One runner per task; which task a runner takes is decided when it starts.
    m_pool.start([this] { runNext(); });
}

void PriorityWorkQueue::runNext()
{
    std::function<void()> task;
    {
        QMutexLocker locker(&m_mutex);
        // After discardPending() the runners still queued in the pool find nothing and return at
        // once.
        if (m_stacks.empty()) // discarded
            return;
        // begin() is the highest priority because the map orders with std::greater, and back() is
        // the newest task there; A(0), B(2), C(2) added in that order, all pending, run C, B, A on
        // one thread.
        const auto top = m_stacks.begin();
        task = std::move(top->second.back());
        top->second.pop_back();
        if (top->second.empty())
            m_stacks.erase(top);
    }
    // Runs outside the lock, so a task can call async() on this queue without deadlocking on the
    // mutex.
    task();
}

void PriorityWorkQueue::discardPending()
{
    QMutexLocker locker(&m_mutex);
    m_stacks.clear();
}

void PriorityWorkQueue::waitForDone() { m_pool.waitForDone(); }

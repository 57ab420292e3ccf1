/*
 * Runs tasks one at a time on its own thread. run queues a pointer to a Job on the caller's stack
 * and waits until the thread marks it done, so the job and task outlive their use. On destruction
 * the thread runs any queued jobs before it exits.
 */
#include "ProcessLauncher.h"

ProcessLauncher::ProcessLauncher()
    : m_thread([this] { loop(); })
{
}

ProcessLauncher::~ProcessLauncher()
{
    {
        std::lock_guard locker(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ProcessLauncher::run(const std::function<void()>& task)
{
    Job job{&task};
    std::unique_lock locker(m_lock);
    m_jobs.push_back(&job);
    m_changed.notify_all();
    m_changed.wait(locker, [&] { return job.done; });
}

void ProcessLauncher::loop()
{
    std::unique_lock locker(m_lock);
    for (;;) {
        m_changed.wait(locker, [this] { return m_stopping || !m_jobs.empty(); });
        // Returns only once stopping and the queue is empty, so no caller waiting in run is left
        // hanging.
        if (m_jobs.empty())
            return;
        Job* job = m_jobs.front();
        m_jobs.pop_front();
        locker.unlock();
        (*job->task)();
        locker.lock();
        job->done = true;
        m_changed.notify_all();
    }
}

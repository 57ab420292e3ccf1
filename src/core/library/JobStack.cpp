/*
 * A stack of jobs worked by the caller of run and by helper threads started on demand. push either
 * wakes an idle worker or starts a helper, up to the limit; jobs may push further jobs while they
 * run. run returns once no job is queued or running, then rethrows the first exception a job
 * threw. Workers are numbered 0 to the limit minus one, so jobs can index per-thread state.
 */
#include "JobStack.h"

#include <algorithm>
#include <system_error>

// At least one thread: the caller of run.
JobStack::JobStack(int threads) : m_maxThreads(std::max(threads, 1)) {}

JobStack::~JobStack()
{
    for (std::thread& helper : m_helpers)
        helper.join();
}

void JobStack::push(Job job)
{
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (m_idle > 0)
        m_changed.notify_one();
    else if (m_mayStartHelpers && int(m_helpers.size()) + 1 < m_maxThreads) {
        try {
            // A helper's number is its position plus one, since 0 is the caller of run; with a
            // limit of 4, helpers are 1 to 3.
            m_helpers.emplace_back(&JobStack::work, this, int(m_helpers.size()) + 1);
        } catch (const std::system_error&) {
            // The system gives no more threads: those running take the jobs.
            m_mayStartHelpers = false;
        }
    }
}

void JobStack::run()
{
    work(0);
    for (std::thread& helper : m_helpers)
        helper.join();
    m_helpers.clear();
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void JobStack::work(int thread)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_jobs.empty()) {
            // From the back: the last pushed runs first.
            Job job = std::move(m_jobs.back());
            m_jobs.pop_back();
            ++m_running;
            lock.unlock();
            std::exception_ptr failure;
            try {
                job(thread);
            } catch (...) {
                failure = std::current_exception();
            }
            job = nullptr; // what the job holds goes before the next one starts
            lock.lock();
            if (failure && !m_failure)
                m_failure = failure;
            // The last running job finishing with the stack empty wakes every idle worker, so each
            // sees nothing left and returns.
            if (--m_running == 0 && m_jobs.empty())
                m_changed.notify_all();
            continue;
        }
        // Nothing is queued and nothing is running that could push more.
        if (m_running == 0)
            return;
        ++m_idle;
        m_changed.wait(lock);
        --m_idle;
    }
}

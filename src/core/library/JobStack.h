#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs jobs that may add further jobs, on the calling thread and up to
// `threads - 1` helpers started as work appears. The newest job runs first, so
// a walk down a tree goes deep before it goes wide and holds few folders open.
// A job learns the number of the thread that runs it, below `threads`, to use
// that thread's own resources. Where the system refuses a helper, the threads
// already running do the work.
class JobStack {
public:
    using Job = std::function<void(int thread)>;

    explicit JobStack(int threads);
    ~JobStack();
    JobStack(const JobStack&) = delete;
    JobStack& operator=(const JobStack&) = delete;

    int threads() const { return m_maxThreads; }

    // May be called from a running job.
    void push(Job job);

    // Runs jobs until none is left or running; rethrows the first exception a
    // job let out, once all the others are over.
    void run();

private:
    void work(int thread);

    const int m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Job> m_jobs;
    int m_running = 0;
    int m_idle = 0;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_helpers;
    bool m_mayStartHelpers = true; // false once the system refused one
};

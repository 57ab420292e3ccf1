#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One long-lived thread that starts the decoder processes. A decoder asks the
// kernel to kill it when the thread that started it ends (PR_SET_PDEATHSIG
// follows the thread, not the process), so pool threads that come and go
// must not start them.
class ProcessLauncher {
public:
    ProcessLauncher();
    ~ProcessLauncher();
    ProcessLauncher(const ProcessLauncher&) = delete;
    ProcessLauncher& operator=(const ProcessLauncher&) = delete;

    // Runs `task` on the launcher thread and returns when it has run.
    void run(const std::function<void()>& task);

private:
    struct Job {
        const std::function<void()>* task;
        bool done = false;
    };

    void loop();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job*> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the rest is ready
};

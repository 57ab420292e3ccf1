#pragma once

#include "platform/UniqueFd.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

// A thread that learns at once when a child process ends (by its pidfd), so
// that a decoder killed from outside is reaped then and there, not left a
// zombie until its slot is next used. It reaps nothing itself: the owner does,
// in `onExit`, under whatever lock guards its record of that process id.
class ExitWatcher {
public:
    // Called on the watcher's thread, once per watched process that ends.
    explicit ExitWatcher(std::function<void(pid_t)> onExit);
    ~ExitWatcher();
    ExitWatcher(const ExitWatcher&) = delete;
    ExitWatcher& operator=(const ExitWatcher&) = delete;

    // Watches a child of this process until it ends. Without a pidfd for it
    // (an old kernel) nothing is watched and the owner finds the end later.
    void watch(pid_t pid);

private:
    struct Watched {
        pid_t pid;
        UniqueFd pidfd;
    };

    void loop();
    void wake();

    std::function<void(pid_t)> m_onExit;
    UniqueFd m_wakeup; // an eventfd: new processes to watch, or the end
    std::mutex m_lock;
    std::vector<Watched> m_added;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the rest is ready
};

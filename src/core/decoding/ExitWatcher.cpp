/*
 * A thread polls an eventfd together with one pidfd per watched child. watch opens a pidfd, queues
 * it under m_lock and writes the eventfd, so the thread takes it into its poll list. When a pidfd
 * turns readable, the thread calls onExit with that pid and drops the pidfd. The destructor sets
 * m_stopping, wakes the thread and joins it.
 */
#include "ExitWatcher.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

ExitWatcher::ExitWatcher(std::function<void(pid_t)> onExit)
    : m_onExit(std::move(onExit)), m_wakeup(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_thread([this] { loop(); })
{
}

ExitWatcher::~ExitWatcher()
{
    {
        std::lock_guard locker(m_lock);
        m_stopping = true;
    }
    wake();
    m_thread.join();
}

void ExitWatcher::watch(pid_t pid)
{
    // By the system call: glibc 2.36 declares its wrapper without C linkage.
    UniqueFd pidfd(int(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.isValid())
        return;
    {
        std::lock_guard locker(m_lock);
        m_added.push_back({pid, std::move(pidfd)});
    }
    wake();
}

void ExitWatcher::wake()
{
    const std::uint64_t one = 1;
    while (::write(m_wakeup.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void ExitWatcher::loop()
{
    std::vector<Watched> watched;
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard locker(m_lock);
            if (m_stopping)
                return;
            for (Watched& added : m_added)
                watched.push_back(std::move(added));
            m_added.clear();
        }
        // Entry 0 is the eventfd; entry i + 1 belongs to watched[i].
        polled.assign(1, pollfd{m_wakeup.get(), POLLIN, 0});
        for (const Watched& process : watched)
            polled.push_back({process.pidfd.get(), POLLIN, 0});
        // No timeout: only a wake-up or a process ending returns.
        if (::poll(polled.data(), polled.size(), -1) < 0)
            continue; // EINTR
        std::uint64_t count = 0;
        if (polled[0].revents & POLLIN)
            (void)::read(m_wakeup.get(), &count, sizeof count);
        // From the back, so that erasing keeps the earlier indices.
        for (std::size_t i = watched.size(); i-- > 0;) {
            // Any event, error included, counts as the end; erasing the entry closes its pidfd.
            if (polled[i + 1].revents == 0)
                continue;
            m_onExit(watched[i].pid);
            watched.erase(watched.begin() + std::ptrdiff_t(i));
        }
    }
}

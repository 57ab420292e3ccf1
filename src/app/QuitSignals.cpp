/*
 * Turns SIGTERM and SIGINT into calls on the main thread: the handler writes one byte into one end
 * of a socket pair, and a socket notifier on the other end, owned by the application object,
 * drains it in the event loop and calls quit or forceQuit.
 */
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace QuitSignals {

namespace {

int signalSocket[2] = {-1, -1};

// Only async-signal-safe work here: one byte to the event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
}

} // namespace

void install(std::function<void()> quit, std::function<void()> forceQuit)
{
    // When the socket pair cannot be made, no handler is installed and both signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [quit = std::move(quit), forceQuit = std::move(forceQuit), received = 0]() mutable {
                         char bytes[16];
                         while (::read(signalSocket[1], bytes, sizeof bytes) > 0)
                             ++received;
                         if (received > 1)
                             forceQuit();
                         else
                             quit();
                     });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace QuitSignals

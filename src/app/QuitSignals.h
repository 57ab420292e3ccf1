#pragma once

#include <functional>

// SIGTERM (a logout, a system shutdown, `kill`) and SIGINT (Ctrl+C in a
// terminal) end the app through its ordinary quit instead of killing it on
// the spot, so that ratings and sidecar changes not yet on disk are saved.
namespace QuitSignals {

// From then on, such a signal calls `quit` on the main thread; a second one
// while the first is still pending calls `forceQuit`.
void install(std::function<void()> quit, std::function<void()> forceQuit);

} // namespace QuitSignals

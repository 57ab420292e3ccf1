#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>

#include <optional>
#include <sys/types.h>

// A running decoder process and the app's end of its socket. The process
// gets its end as descriptor 3 and no other descriptor of ours, one OpenMP
// thread, and dies with the thread that started it (see ProcessLauncher).
struct DecoderProcess {
    pid_t pid = 0;
    UniqueFd socket;

    static std::optional<DecoderProcess> start(const QByteArray& executable);

    // The decoder's end of the socket.
    static constexpr int serverSocket = 3;
};

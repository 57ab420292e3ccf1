/*
 * Spawns a decoder with posix_spawn and connects it through a Unix socket pair. The child gets its
 * end at descriptor serverSocket, every higher descriptor closed, default signal handling, and an
 * environment with OMP_NUM_THREADS set to 1. The caller keeps the pid and the other end.
 */
#include "DecoderProcess.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

// Our environment with OpenMP (LibRaw) held to one thread per decoder.
std::vector<QByteArray> decoderEnvironment()
{
    // Any inherited OMP_NUM_THREADS entry is dropped and one set to 1 is appended, so exactly one
    // remains.
    static const QByteArray threads("OMP_NUM_THREADS=");
    std::vector<QByteArray> entries;
    for (char** entry = environ; *entry; ++entry) {
        if (!QByteArray(*entry).startsWith(threads))
            entries.emplace_back(*entry);
    }
    entries.emplace_back(threads + '1');
    return entries;
}

// Points into the strings' own buffers, ending with the null entry posix_spawn needs. It is valid
// only while those strings live unchanged.
std::vector<char*> pointers(std::vector<QByteArray>& strings)
{
    std::vector<char*> result;
    for (QByteArray& string : strings)
        result.push_back(string.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

std::optional<DecoderProcess> DecoderProcess::start(const QByteArray& executable)
{
    int ends[2];
    // Both ends are close-on-exec, so neither leaks into other children; the dup2 action gives the
    // child a copy without that flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return std::nullopt;
    UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);
    // dup2 onto itself would keep close-on-exec set.
    if (theirs.get() == serverSocket)
        theirs.reset(::fcntl(ends[1], F_DUPFD_CLOEXEC, serverSocket + 1));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), serverSocket);
    // In the child, closes every descriptor above the socket, so inherited ones without
    // close-on-exec do not reach the decoder either.
    posix_spawn_file_actions_addclosefrom_np(&actions, serverSocket + 1);

    // Default dispositions and no blocked signals, whatever this thread had.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The decoder is told to serve and is given the app's pid.
    std::vector<QByteArray> arguments{executable, QByteArrayLiteral("--serve"), QByteArray::number(::getpid())};
    std::vector<QByteArray> environment = decoderEnvironment();
    pid_t pid = 0;
    // The pointer vectors are temporaries that live until the end of this full expression, so they
    // last through the call.
    const int failed = ::posix_spawn(&pid, executable.constData(), &actions, &attributes,
                                     pointers(arguments).data(), pointers(environment).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return std::nullopt;
    // theirs closes on return; the child already holds its own copy.
    return DecoderProcess{pid, std::move(ours)};
}

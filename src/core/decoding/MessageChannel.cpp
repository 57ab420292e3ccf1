/*
 * Frames each message as a 4-byte length in host byte order followed by the bytes; both ends share
 * one machine over a Unix socket. sendmsg and recvmsg run non-blocking, and poll waits whenever
 * the socket would block, until the deadline. A descriptor rides as SCM_RIGHTS with the first send
 * that moves data. The receiver keeps the first descriptor it sees in Message::attached.
 */
#include "MessageChannel.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace MessageChannel {

namespace {

// Waits until the socket is ready for `events`; false once the deadline has passed.
bool waitFor(int socket, short events, Deadline deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounded up, so 0.3 ms left waits 1 ms rather than spinning on a zero timeout.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            // Capped to fit an int; a longer wait simply loops.
            timeout = int(std::min<long long>(left.count(), 1'000'000));
        }
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0)
            return true; // errors and hang-ups show in the read or write that follows
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

void keepDescriptors(msghdr& message, UniqueFd& attached)
{
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // The number of descriptors this header carries.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (attached.isValid())
                ::close(fd); // one per message; more is a broken peer
            else
                attached.reset(fd);
        }
    }
}

bool receiveExactly(int socket, char* data, std::size_t size, UniqueFd& attached, Deadline deadline)
{
    std::size_t done = 0;
    while (done < size) {
        iovec part{data + done, size - done};
        // Room for four descriptors; keepDescriptors closes all but the first.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_DONTWAIT lets even a blocking socket honour the deadline. MSG_CMSG_CLOEXEC keeps
        // received descriptors out of spawned processes.
        const ssize_t received = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received > 0) {
            keepDescriptors(message, attached);
            done += std::size_t(received);
        } else if (received == 0) {
            // End of stream, even mid-message, fails the receive.
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(socket, POLLIN, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

bool send(int socket, QByteArrayView bytes, int attached, Deadline deadline)
{
    const quint32 length = quint32(bytes.size());
    if (bytes.size() > qsizetype(maxMessageBytes))
        return false;
    char header[sizeof length];
    std::memcpy(header, &length, sizeof length);
    iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(bytes.data()), std::size_t(bytes.size())}};
    std::size_t left = sizeof header + std::size_t(bytes.size());
    // Without a descriptor, it counts as already sent.
    bool descriptorSent = attached < 0;
    int first = 0;
    while (left > 0) {
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = parts + first;
        message.msg_iovlen = std::size_t(2 - first);
        // Control data is attached until one sendmsg accepts bytes, so the descriptor is passed
        // exactly once.
        if (!descriptorSent) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &attached, sizeof attached);
        }
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(socket, POLLOUT, deadline))
                    return false;
                continue;
            }
            if (errno == EINTR)
                continue;
            return false;
        }
        descriptorSent = true;
        left -= std::size_t(sent);
        // Advances the two parts past the bytes sent. For example, 10 bytes sent of a 4-byte
        // header and 100-byte body empties the header, sets first to 1 and moves the body on by 6.
        for (std::size_t rest = std::size_t(sent); rest > 0;) {
            const std::size_t taken = std::min(rest, parts[first].iov_len);
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
            parts[first].iov_len -= taken;
            rest -= taken;
            if (parts[first].iov_len == 0 && first < 1)
                ++first;
        }
    }
    return true;
}

std::optional<Message> receive(int socket, Deadline deadline)
{
    Message message;
    quint32 length = 0;
    char header[sizeof length];
    if (!receiveExactly(socket, header, sizeof header, message.attached, deadline))
        return std::nullopt;
    std::memcpy(&length, header, sizeof length);
    // Checked before allocating, so a garbage length cannot reserve more than maxMessageBytes.
    if (length > maxMessageBytes)
        return std::nullopt;
    message.bytes.resize(qsizetype(length));
    if (!receiveExactly(socket, message.bytes.data(), length, message.attached, deadline))
        return std::nullopt;
    return message;
}

} // namespace MessageChannel

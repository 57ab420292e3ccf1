#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <optional>

// Length-prefixed messages over a connected Unix stream socket, each able to
// carry one file descriptor. Both ends may be blocking or not; a peer that
// dies mid-message shows as a failed receive, never as a short message.
namespace MessageChannel {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

struct Message {
    QByteArray bytes;
    UniqueFd attached;
};

// Larger claims are taken for a broken peer.
constexpr quint32 maxMessageBytes = 64u * 1024u * 1024u;

// False when the peer is gone or the deadline passed first. Never raises SIGPIPE.
bool send(int socket, QByteArrayView bytes, int attached = -1, Deadline deadline = std::nullopt);

// Absent on end of stream, error, a malformed length or the deadline passing.
std::optional<Message> receive(int socket, Deadline deadline = std::nullopt);

} // namespace MessageChannel

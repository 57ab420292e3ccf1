#pragma once

// The decoder process's side: answers requests on one socket until the app
// closes it. Each reply starts with whether anything was found; images come as
// a SharedImage with its memory file attached, property maps as a QVariantMap,
// capture dates as one reply per path (found, nanoseconds since the epoch).
namespace DecodeServer {

// Returns when the socket reaches its end or a request cannot be read.
void serve(int socket);

} // namespace DecodeServer

#pragma once

// The decoder process's side: answers requests on one socket until the app
// closes it, each in the format of DecodeReply; capture dates come as one
// reply per path.
namespace DecodeServer {

// Returns when the socket reaches its end or a request cannot be read.
void serve(int socket);

} // namespace DecodeServer

#pragma once

#include <set>
#include <sys/types.h>

// The TCP sockets of this process, found in /proc/self/fd: for ending a
// connect that a driver lets wait for a silent server without a limit, by
// shutting down the socket the driver opened for it.
namespace PeerSockets {

// The inodes of the sockets the process holds now.
std::set<ino_t> Held();

// Shuts down, both ways, every socket not among `before` that is connected
// to TCP port `port` of some host; the number shut down.
int ShutDownNewOnes(const std::set<ino_t> &before, int port);

} // namespace PeerSockets

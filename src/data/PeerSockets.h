#pragma once

#include <set>
#include <sys/types.h>

// The TCP sockets of this process, found in /proc/self/fd: for ending a
// call that a driver lets wait for a silent server without a limit, by
// shutting down the socket the driver opened for its connection.
namespace PeerSockets {

// The inodes of the sockets the process holds now.
std::set<ino_t> Held();

// The sockets not among `before` that are connected to TCP port `port` of
// some host.
std::set<ino_t> NewOnes(const std::set<ino_t> &before, int port);

// Shuts down, both ways, those of `sockets` the process still holds; the
// number shut down. A socket is known by its inode, so a descriptor number
// the process has since given to another file is left alone.
int ShutDown(const std::set<ino_t> &sockets);

// Shuts down every socket not among `before` that is connected to TCP port
// `port` of some host; the number shut down.
inline int ShutDownNewOnes(const std::set<ino_t> &before, int port) { return ShutDown(NewOnes(before, port)); }

} // namespace PeerSockets

/*
 * Walks the process's open descriptors and picks out sockets by inode and by the port of their
 * peer. The inodes from Held, taken before a connection is opened, let NewOnes tell its sockets
 * from older ones, and ShutDown looks the chosen inodes up afresh.
 */
#include "data/PeerSockets.h"

#include <cstdlib>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PeerSockets {

namespace {

// Calls `f(fd, inode)` for every socket descriptor of the process.
template <typename F> void ForEachSocket(F f)
{
    DIR *dir = ::opendir("/proc/self/fd");
    // Without the directory no socket is visited: the sets come back empty and ShutDown returns 0.
    if (!dir)
        return;
    const int own = ::dirfd(dir);
    while (dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", and the descriptor this walk itself opened.
        if (end == e->d_name || *end != '\0' || fd == own)
            continue;
        struct stat st{};
        if (::fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode))
            f(int(fd), st.st_ino);
    }
    ::closedir(dir);
}

int PeerPort(int fd)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    // Fails for a socket that is not connected; the -1 matches no real port.
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return -1;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(peer).sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port);
    return -1;
}

} // namespace

std::set<ino_t> Held()
{
    std::set<ino_t> inodes;
    ForEachSocket([&](int, ino_t inode) { inodes.insert(inode); });
    return inodes;
}

std::set<ino_t> NewOnes(const std::set<ino_t> &before, int port)
{
    std::set<ino_t> inodes;
    ForEachSocket([&](int fd, ino_t inode) {
        if (!before.count(inode) && PeerPort(fd) == port)
            inodes.insert(inode);
    });
    return inodes;
}

int ShutDown(const std::set<ino_t> &sockets)
{
    int count = 0;
    ForEachSocket([&](int fd, ino_t inode) {
        // Ends the traffic but leaves the descriptor open, so closing it remains with its owner.
        if (sockets.count(inode) && ::shutdown(fd, SHUT_RDWR) == 0)
            ++count;
    });
    return count;
}

} // namespace PeerSockets

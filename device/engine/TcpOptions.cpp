/*
 * Sets keep-alive and user-timeout options on a raw socket descriptor with setsockopt; each setter
 * returns false for a negative descriptor or a refused option.
 */
#include "device/engine/TcpOptions.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace qr {

bool setTcpKeepAlive(int fd, int idleSeconds, int intervalSeconds, int probeCount) {
    const int on = 1;
    // The && chain stops at the first refusal, so any options after a refused one are left unset.
    return fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) ==
               0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probeCount, sizeof probeCount) == 0;
}

bool setTcpUserTimeout(int fd, int millis) {
    return fd >= 0 && ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &millis, sizeof millis) == 0;
}

}  // namespace qr

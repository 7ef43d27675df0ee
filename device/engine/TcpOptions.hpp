#pragma once

// Options of the system's TCP sockets, for every link of the engine: the
// controller's and the cloud agent's WebSocket.

namespace qr {

// Turns on the system's keep-alive probes of a TCP socket: after `idleSeconds`
// of silence, every `intervalSeconds`, `probeCount` of them. False when the
// system refuses one of the options.
bool setTcpKeepAlive(int fd, int idleSeconds, int intervalSeconds, int probeCount);

// Bounds how long written bytes may stay unacknowledged on a TCP socket: once
// `millis` pass without an acknowledgement the system drops the connection
// and what it still held, also after the socket was closed. False when the
// system refuses the option.
bool setTcpUserTimeout(int fd, int millis);

// How long what this program wrote into a TCP link may wait for the peer's
// acknowledgement. Past it the link counts as dead and its bytes are thrown
// away: a command must never reach a controller long after it was given, when
// a pulled cable is put back. A live link acknowledges within milliseconds,
// and this leaves room for several retransmissions over a poor Wi-Fi; it is
// the keep-alive's idle time, well inside its 10 s limit.
inline constexpr int tcpUserTimeoutMillis = 5000;

}  // namespace qr

/*
 * Sends alives on a schedule that every chunk of input pushes back, and gives the link up by
 * throwing once input has been absent past the idle limit.
 */
#include "device/engine/KeepAlive.hpp"

#include <memory>

#include "device/engine/SocketException.hpp"

namespace qr {

KeepAlive::KeepAlive(const MonotonicClock& clock, SendFunction send)
    : clock_(&clock),
      send_(std::move(send)),
      lastReceived_(clock.nowMillis()),
      lastAliveSent_(lastReceived_),
      nextAlive_(lastReceived_ + firstAliveAfterMillis) {}

void KeepAlive::onReceived() {
    lastReceived_ = clock_->nowMillis();
    nextAlive_ = lastReceived_ + firstAliveAfterMillis;
}

void KeepAlive::check(bool usesKeepAlive) {
    if (!usesKeepAlive) {
        return;
    }
    const std::int64_t now = clock_->nowMillis();
    bool sendAlive = false;
    // The forced alive takes precedence and leaves `nextAlive_` unchanged.
    if (now - lastAliveSent_ >= forcedAliveMillis) {
        sendAlive = true;
    } else if (now >= nextAlive_) {
        // Advances from the old value, so a loop that fell behind catches up
        // with several alives in quick succession.
        nextAlive_ += aliveIntervalMillis;
        sendAlive = true;
    }
    if (sendAlive) {
        send_(std::make_shared<TcpAliveTXMessage>());
        lastAliveSent_ = now;
    }
    // Alives never move `lastReceived_`: with the last input at 0 ms, a check at 10001 ms throws
    // even though alives went out from 5000 ms on.
    if (now - lastReceived_ > idleLimitMillis) {
        throw SocketException("TCP connection idle time limit reached - disconnecting");
    }
}

}  // namespace qr

#pragma once

#include <cstdint>
#include <functional>

#include "device/base/Clock.hpp"
#include "device/protocol/TXMessage.hpp"

namespace qr {

// Keeps a TCP link to a local controller alive: the first alive goes out 5 s
// after the last input, then one per second, at least one every 10 s; more
// than 10 s without input gives the link up.
class KeepAlive {
public:
    using SendFunction = std::function<void(TXMessagePtr)>;

    static constexpr std::int64_t firstAliveAfterMillis = 5000;
    static constexpr std::int64_t aliveIntervalMillis = 1000;
    static constexpr std::int64_t forcedAliveMillis = 10000;
    static constexpr std::int64_t idleLimitMillis = 1000 * 5 + 5000;

    KeepAlive(const MonotonicClock& clock, SendFunction send);

    // Called after paced sending in every pass while the link is connected.
    // Throws SocketException when the idle limit is passed.
    void check(bool usesKeepAlive);
    // Called for every chunk of TCP input.
    void onReceived();

private:
    const MonotonicClock* clock_;
    SendFunction send_;
    std::int64_t lastReceived_;
    std::int64_t lastAliveSent_;
    std::int64_t nextAlive_;
};

}  // namespace qr

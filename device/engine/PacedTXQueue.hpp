#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "device/base/Clock.hpp"
#include "device/engine/TXQueue.hpp"
#include "device/protocol/TXMessage.hpp"

namespace qr {

// The send queue of a device that takes a limited number of messages a second
// (`rate`, at least 1): at most one frame per interval of 1000 / rate ms,
// counting every frame on the link, and of what waits, the user's commands
// before the status requests.
//
// A status sweep asks for every scene of the show, one request per interval;
// on a large show that takes minutes. Were it one queue with the commands, a
// tap during the sweep would reach the device minutes late, and its recheck
// would ask for every scene again. So status requests wait in a queue of
// their own, drained only while no command waits, in the order they were
// posted and once per subject (a scene, a zone): asking again about a scene
// whose request still waits adds nothing, and a command waits at most one
// interval.
class PacedTXQueue {
public:
    using Send = std::function<void(const TXMessagePtr&)>;

    PacedTXQueue(const MonotonicClock& clock, Send send);

    // A command goes at once when `mayGoNow`, the interval is over and no other
    // command waits; otherwise it waits before every status request, coalesced
    // by key (TXQueue).
    void postCommand(TXMessagePtr message, std::optional<std::string> key, int rate,
                     bool mayGoNow = true);
    // A status request goes at once only when `mayGoNow`, the interval is over
    // and nothing waits; otherwise it waits behind every command.
    void postStatusRequest(TXMessagePtr message, int rate, bool mayGoNow = true);
    // Sends the waiting messages that are due now: one per interval (all of
    // them when the rate is above 1000). Returns how many went.
    std::size_t sendDue(int rate);
    // When the next waiting message is due; none when nothing waits.
    std::optional<std::int64_t> nextDueAt(int rate) const;
    // A frame goes out around the queue (the login, a keep-alive, a file
    // block request): the next interval counts from it too. Called just
    // before the frame is handed over.
    void noteSent();
    void clear();

    std::size_t length() const { return commands_.length() + statusRequests_.length(); }
    bool empty() const { return commands_.empty() && statusRequests_.empty(); }
    std::size_t commandCount() const { return commands_.length(); }
    std::size_t statusRequestCount() const { return statusRequests_.length(); }

private:
    // What a status request asks about, as the key it waits under: the scene
    // or zone it names, else the kind of request (the families whose one
    // request asks for everything).
    static std::string statusSubject(const TXMessage& request);
    bool intervalOver(int rate) const;
    void sendNow(const TXMessagePtr& message);

    const MonotonicClock& clock_;
    Send send_;
    TXQueue commands_;
    TXQueue statusRequests_;
    std::int64_t lastSent_ = 0;
};

}  // namespace qr

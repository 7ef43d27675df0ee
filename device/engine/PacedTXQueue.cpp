#include "device/engine/PacedTXQueue.hpp"

#include <utility>

namespace qr {

PacedTXQueue::PacedTXQueue(const MonotonicClock& clock, Send send)
    : clock_(clock), send_(std::move(send)) {}

void PacedTXQueue::postCommand(TXMessagePtr message, std::optional<std::string> key, int rate,
                               bool mayGoNow) {
    // Waiting status requests do not count: the next frame is this one anyway.
    if (mayGoNow && commands_.empty() && intervalOver(rate)) {
        sendNow(message);
        return;
    }
    commands_.enqueue(std::move(message), std::move(key));
}

void PacedTXQueue::postStatusRequest(TXMessagePtr message, int rate, bool mayGoNow) {
    if (mayGoNow && empty() && intervalOver(rate)) {
        sendNow(message);
        return;
    }
    std::string subject = statusSubject(*message);
    statusRequests_.enqueue(std::move(message), std::move(subject));
}

std::size_t PacedTXQueue::sendDue(int rate) {
    std::size_t sent = 0;
    while (intervalOver(rate)) {
        TXMessagePtr message = commands_.dequeue();
        if (!message) {
            message = statusRequests_.dequeue();
        }
        if (!message) {
            break;
        }
        sendNow(message);
        ++sent;
    }
    return sent;
}

std::optional<std::int64_t> PacedTXQueue::nextDueAt(int rate) const {
    if (empty()) {
        return std::nullopt;
    }
    return lastSent_ + 1000 / rate;
}

void PacedTXQueue::noteSent() {
    lastSent_ = clock_.nowMillis();
}

void PacedTXQueue::clear() {
    commands_.clear();
    statusRequests_.clear();
}

std::string PacedTXQueue::statusSubject(const TXMessage& request) {
    if (const auto* scene = dynamic_cast<const SceneStatusTXMessage*>(&request)) {
        return "scene " + std::to_string(scene->scene());
    }
    if (const auto* zone = dynamic_cast<const ZoneStatusTXMessage*>(&request)) {
        return "zone " + std::to_string(zone->zone());
    }
    return std::string(request.className());
}

bool PacedTXQueue::intervalOver(int rate) const {
    return clock_.nowMillis() >= lastSent_ + 1000 / rate;
}

void PacedTXQueue::sendNow(const TXMessagePtr& message) {
    // The interval counts from the moment the frame leaves: read after the
    // send, the clock may already show a time the peer has answered by, and
    // the next frame would wait that much longer than its interval.
    noteSent();
    send_(message);
}

}  // namespace qr

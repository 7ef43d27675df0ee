#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "device/protocol/TXMessage.hpp"

namespace qr {

struct TXQueueEntry {
    TXMessagePtr message;
    std::optional<std::string> key;
};

// Messages waiting for a paced device. Of several messages under one key only
// the newest waits, in the place of the first one queued under that key, so a
// dragged slider sends its latest position rather than every step.
class TXQueue {
public:
    void enqueue(TXMessagePtr message, std::optional<std::string> key = std::nullopt);
    // The oldest message, or none when the queue is empty.
    TXMessagePtr dequeue();
    void clear();
    std::size_t length() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::list<TXQueueEntry> entries_;
    std::unordered_map<std::string, std::list<TXQueueEntry>::iterator> byKey_;
};

}  // namespace qr

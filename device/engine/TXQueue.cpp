/*
 * Holds waiting messages in arrival order and maps each key to its list entry, so a later message
 * under that key takes that entry's place.
 */
#include "device/engine/TXQueue.hpp"

namespace qr {

void TXQueue::enqueue(TXMessagePtr message, std::optional<std::string> key) {
    if (key) {
        if (const auto found = byKey_.find(*key); found != byKey_.end()) {
            found->second->message = std::move(message);
            return;
        }
    }
    entries_.push_back(TXQueueEntry{std::move(message), key});
    if (key) {
        // A list iterator stays valid while other entries come and go, until dequeue erases the
        // entry and its key together.
        byKey_.emplace(*key, std::prev(entries_.end()));
    }
}

TXMessagePtr TXQueue::dequeue() {
    if (entries_.empty()) {
        return nullptr;
    }
    TXQueueEntry entry = std::move(entries_.front());
    entries_.pop_front();
    if (entry.key) {
        byKey_.erase(*entry.key);
    }
    return entry.message;
}

void TXQueue::clear() {
    entries_.clear();
    byKey_.clear();
}

}  // namespace qr

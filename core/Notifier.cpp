#include "core/Notifier.hpp"

#include <algorithm>

namespace qr {

struct Subscription::Entry {
    Listener listener;
    bool attached = true;
};

struct Subscription::State {
    std::vector<std::shared_ptr<Entry>> entries;
};

Subscription::Subscription(Subscription&& other) noexcept
    : list_(std::move(other.list_)), entry_(std::move(other.entry_)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        list_ = std::move(other.list_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void Subscription::reset() {
    if (!entry_) {
        return;
    }
    // The flag stops a dispatch that already took its snapshot; the entry
    // itself stays alive in that snapshot until the dispatch is done, so a
    // listener may drop its own token while it runs.
    entry_->attached = false;
    if (const auto list = list_.lock()) {
        std::erase(list->entries, entry_);
    }
    entry_.reset();
    list_.reset();
}

bool Subscription::active() const {
    return entry_ && entry_->attached && !list_.expired();
}

ListenerList::ListenerList() : state_(std::make_shared<Subscription::State>()) {}

ListenerList::~ListenerList() {
    for (const auto& entry : state_->entries) {
        entry->attached = false;
    }
}

Subscription ListenerList::add(Listener listener) {
    auto entry = std::make_shared<Subscription::Entry>();
    entry->listener = std::move(listener);
    state_->entries.push_back(entry);
    return Subscription(state_, std::move(entry));
}

void ListenerList::notify() const {
    // A snapshot, so that listeners may add and remove listeners (themselves
    // included) while this runs.
    const std::vector<std::shared_ptr<Subscription::Entry>> snapshot = state_->entries;
    for (const auto& entry : snapshot) {
        if (entry->attached && entry->listener) {
            entry->listener();
        }
    }
}

std::size_t ListenerList::size() const {
    return state_->entries.size();
}

}  // namespace qr

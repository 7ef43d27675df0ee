#pragma once

#include <functional>
#include <utility>

namespace qr {

// A link's way of telling its owner's loop that it has something to look at
// (input, a connection made or lost, a close finished). No listener: nothing.
class ActivitySignal {
public:
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
    void clear() { listener_ = nullptr; }
    void operator()() const {
        if (listener_) {
            listener_();
        }
    }

private:
    std::function<void()> listener_;
};

}  // namespace qr

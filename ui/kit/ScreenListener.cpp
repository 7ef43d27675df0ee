#include "ui/kit/ScreenListener.hpp"

#include <utility>

namespace qr {

void ScreenListenerBase::detach() {
    detached_ = true;
    subscriptions_.clear();
}

void ScreenListenerBase::follow(Listenable& notifier, std::function<void()> callback) {
    subscriptions_.push_back(notifier.addListener([this, cb = std::move(callback)] {
        if (!detached_) {
            cb();
        }
    }));
}

}  // namespace qr

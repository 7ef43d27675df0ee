#pragma once

#include <functional>
#include <vector>

#include "core/Notifier.hpp"

namespace qr {

// The part of a screen that follows the application state. It reaches its
// page state only through `state()`, which is null once the page is being
// disposed: every callback subscribed through `follow` checks it first, and
// `detach` drops every subscription, so no callback of a gone page runs.
class ScreenListenerBase {
public:
    virtual ~ScreenListenerBase() = default;
    ScreenListenerBase(const ScreenListenerBase&) = delete;
    ScreenListenerBase& operator=(const ScreenListenerBase&) = delete;

    // Subscribes, in the screen's order; called once by the page state.
    virtual void start() = 0;
    // Forgets the page state and removes every subscription.
    void detach();
    bool detached() const { return detached_; }

protected:
    ScreenListenerBase() = default;

    // Calls `callback` on every notification for as long as the listener is
    // attached.
    void follow(Listenable& notifier, std::function<void()> callback);

private:
    bool detached_ = false;
    std::vector<Subscription> subscriptions_;
};

template <typename State>
class ScreenListener : public ScreenListenerBase {
public:
    explicit ScreenListener(State& state) : state_(&state) {}

    State* state() const { return detached() ? nullptr : state_; }

protected:
    // A member callback, skipped once detached.
    template <typename Self>
    void follow(Listenable& notifier, void (Self::*callback)()) {
        ScreenListenerBase::follow(notifier,
                                   [this, callback] { (static_cast<Self*>(this)->*callback)(); });
    }
    using ScreenListenerBase::follow;

private:
    State* state_;
};

}  // namespace qr

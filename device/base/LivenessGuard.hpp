#pragma once

#include <memory>
#include <utility>

namespace qr {

// For callbacks that may outlive the object that handed them out (a socket's
// completion, a store's answer, a later turn of the event loop): the owner
// holds a guard, the callback holds a watch of it and does nothing once the
// owner is gone. Everything runs on the owner's thread.
class LivenessGuard {
public:
    class Watch {
    public:
        bool alive() const { return !token_.expired(); }

    private:
        friend class LivenessGuard;
        explicit Watch(std::weak_ptr<const char> token) : token_(std::move(token)) {}
        std::weak_ptr<const char> token_;
    };

    LivenessGuard() = default;
    LivenessGuard(const LivenessGuard&) = delete;
    LivenessGuard& operator=(const LivenessGuard&) = delete;

    Watch watch() const { return Watch(token_); }

    // `f`, made to do nothing once the guard is gone.
    template <typename F>
    auto guard(F f) const {
        return [watch = watch(), f = std::move(f)](auto&&... args) mutable {
            if (watch.alive()) {
                f(std::forward<decltype(args)>(args)...);
            }
        };
    }

    // Ends the owner's life for its callbacks ahead of its destructor (an owner
    // that tears down in steps).
    void revoke() { token_.reset(); }

private:
    std::shared_ptr<const char> token_ = std::make_shared<const char>('\0');
};

}  // namespace qr

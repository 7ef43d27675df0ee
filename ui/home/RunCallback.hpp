#pragma once

#include <functional>

namespace qr {

// Runs `callback` when set, through a copy: the callback may rebuild the
// screen and so destroy its caller, and with it the original.
inline void runCallback(const std::function<void()>& callback) {
    if (callback) {
        auto copy = callback;
        copy();
    }
}

}  // namespace qr

/*
 * Gives wall-clock milliseconds from an installed source when one is set, else from the system
 * clock. The source sits in an atomic shared pointer, so a reader holds its own copy even while
 * another call replaces or clears it.
 */
#include "device/base/WallClock.hpp"

#include <atomic>
#include <chrono>
#include <memory>

namespace qr {
namespace {

std::atomic<std::shared_ptr<const WallClockSource>>& sourceSlot() {
    static std::atomic<std::shared_ptr<const WallClockSource>> slot;
    return slot;
}

}  // namespace

std::int64_t wallClockMillis() {
    if (auto source = sourceSlot().load()) {
        return (*source)();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void setWallClockSource(WallClockSource source) {
    if (source) {
        sourceSlot().store(std::make_shared<const WallClockSource>(std::move(source)));
    } else {
        sourceSlot().store(nullptr);
    }
}

}  // namespace qr

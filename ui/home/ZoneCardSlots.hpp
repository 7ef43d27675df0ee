#pragma once

#include <QPointer>

#include <cstdint>
#include <map>
#include <vector>

#include "ui/home/ZoneCard.hpp"

class QWidget;

namespace qr {

class Scheduler;

// How a page finds its card again from one build to the next. A new key
// makes a new card: the card's tiles are fixed for the life of its state.
using ZoneCardKey = std::uint64_t;
ZoneCardKey newZoneCardKey();

// The cards a page has built, by key: a build takes the card of each key it
// shows (made the first time) and lets the others go.
class ZoneCardSlots {
public:
    ZoneCard* find(ZoneCardKey key) const;
    // The card of `key`, made in `parent` when there is none yet.
    ZoneCard& take(ZoneCardKey key, QWidget& parent, Scheduler& scheduler);
    // Ends the cards of every other key.
    void keepOnly(const std::vector<ZoneCardKey>& keys);

private:
    std::map<ZoneCardKey, QPointer<ZoneCard>> cards_;
};

}  // namespace qr

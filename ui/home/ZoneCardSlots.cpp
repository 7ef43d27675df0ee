#include "ui/home/ZoneCardSlots.hpp"

#include <algorithm>

#include "ui/kit/PageState.hpp"

namespace qr {

ZoneCardKey newZoneCardKey() {
    static ZoneCardKey last = 0;
    return ++last;
}

ZoneCard* ZoneCardSlots::find(ZoneCardKey key) const {
    const auto found = cards_.find(key);
    return found != cards_.end() ? found->second.data() : nullptr;
}

ZoneCard& ZoneCardSlots::take(ZoneCardKey key, QWidget& parent, Scheduler& scheduler) {
    if (ZoneCard* card = find(key)) {
        return *card;
    }
    auto* card = new ZoneCard(scheduler, &parent);
    cards_[key] = card;
    return *card;
}

void ZoneCardSlots::keepOnly(const std::vector<ZoneCardKey>& keys) {
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (std::find(keys.begin(), keys.end(), it->first) != keys.end()) {
            ++it;
            continue;
        }
        if (ZoneCard* card = it->second.data()) {
            // Its timers stop now; the widget goes later, since the tap that
            // led here may be one of its own.
            PageState::disposeTree(card);
            card->hide();
            card->deleteLater();
        }
        it = cards_.erase(it);
    }
}

}  // namespace qr

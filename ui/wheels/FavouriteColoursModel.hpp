#pragma once

#include <array>
#include <cstddef>

#include "core/Notifier.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

// The eight favourite colours of one tab's palette, with the colour waiting
// to go into the slot tapped last. A slot holding exactly 0x00000000 is
// empty. Lives as long as its tab.
class FavouriteColoursModel : public Listenable {
public:
    static constexpr std::size_t slotCount = 8;

    Argb pendingColour = theme::paletteEmptySlot;
    int selectedIndex = 0;
    std::array<Argb, slotCount> colours{};

    static bool isEmpty(Argb colour) { return colour == theme::paletteEmptySlot; }

    // Sets the pending colour and tells the palette, which puts it into the
    // selected slot.
    void storePending(Argb colour);

    Subscription addListener(Listener listener) override { return listeners_.add(listener); }

private:
    ListenerList listeners_;
};

}  // namespace qr

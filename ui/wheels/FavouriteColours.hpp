#pragma once

#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>

#include "core/Notifier.hpp"
#include "device/base/Scheduler.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

class GestureRecogniser;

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

// One slot of the palette: a disc in its colour, or the add symbol when
// empty, inside a ring in the accent colour.
class FavouriteColourSlot : public QWidget {
    Q_OBJECT

public:
    FavouriteColourSlot(Argb accent, Scheduler& scheduler, QWidget* parent = nullptr);

    Argb colour() const { return colour_; }
    void setColour(Argb colour);

    std::function<void()> onTap;
    std::function<void()> onLongPress;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Argb accent_;
    Argb colour_ = theme::paletteEmptySlot;
    GestureRecogniser* gestures_;
};

// Two rows of four favourite colours. Tapping a filled slot applies its
// colour, tapping an empty one asks to store a colour there, a long press
// empties a filled slot. It shows and edits the colours of its model.
class FavouriteColoursPalette : public QWidget {
    Q_OBJECT

public:
    static constexpr Argb accentColour = theme::paletteAccent;

    explicit FavouriteColoursPalette(FavouriteColoursModel& model, QWidget* parent = nullptr);
    FavouriteColoursPalette(FavouriteColoursModel& model, Scheduler& scheduler,
                            QWidget* parent = nullptr);
    ~FavouriteColoursPalette() override;

    // The slot index of an empty slot that was tapped.
    std::function<void(int slot)> onStore;
    // The colour of a filled slot that was tapped.
    std::function<void(Argb colour)> onApply;
    // The slot index of a filled slot that was emptied.
    std::function<void(int slot)> onClear;

    void onSlotTap(int slot);
    void onSlotLongPress(int slot);
    void onModelChanged();

    FavouriteColourSlot& slot(int index) const { return *slots_.at(static_cast<std::size_t>(index)); }
    // Shows the model's colours again.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSlots();

    FavouriteColoursModel& model_;
    std::array<FavouriteColourSlot*, FavouriteColoursModel::slotCount> slots_{};
    Subscription modelSubscription_;
};

}  // namespace qr

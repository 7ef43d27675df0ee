#pragma once

#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>

#include "core/Notifier.hpp"
#include "device/base/Scheduler.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"
#include "ui/wheels/FavouriteColoursModel.hpp"

namespace qr {

class FavouriteColourSlot;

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

    FavouriteColourSlot& slot(int index) const {
        return *slots_.at(static_cast<std::size_t>(index));
    }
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

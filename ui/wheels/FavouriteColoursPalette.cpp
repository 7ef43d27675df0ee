/*
 * Shows the model's eight colours as slot widgets and routes their gestures. Each slot's callbacks
 * carry its index to onSlotTap and onSlotLongPress, which edit the model and call onStore, onApply
 * or onClear. The model's listener puts the pending colour into the selected slot. Slots are
 * placed only when the palette is resized.
 */
#include "ui/wheels/FavouriteColoursPalette.hpp"

#include <QResizeEvent>

#include <algorithm>

#include "ui/wheels/FavouriteColourSlot.hpp"

namespace qr {

namespace {

constexpr double slotWidthShare = 0.2;
constexpr double slotHeightShare = 0.4;
constexpr double slotGapShare = 0.066;
constexpr double rowGapShare = 0.15;
constexpr double rowGapMost = 24.0;
constexpr int slotsPerRow = 4;

}  // namespace

FavouriteColoursPalette::FavouriteColoursPalette(FavouriteColoursModel& model, QWidget* parent)
    : FavouriteColoursPalette(model, Scheduler::system(), parent) {}

FavouriteColoursPalette::FavouriteColoursPalette(FavouriteColoursModel& model, Scheduler& scheduler,
                                                 QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* shown = new FavouriteColourSlot(accentColour, scheduler, this);
        // Each lambda captures its own index, so slot i always reports i.
        shown->onTap = [this, index] { onSlotTap(index); };
        shown->onLongPress = [this, index] { onSlotLongPress(index); };
        slots_[i] = shown;
    }
    modelSubscription_ = model_.addListener([this] { onModelChanged(); });
    // Fills the slots from the model before the first resize lays them out.
    rebuild();
}

FavouriteColoursPalette::~FavouriteColoursPalette() = default;

void FavouriteColoursPalette::onSlotTap(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= model_.colours.size()) {
        return;
    }
    // Recorded before the callbacks run, so a later storePending targets the tapped slot.
    model_.selectedIndex = slot;
    const Argb colour = model_.colours[static_cast<std::size_t>(slot)];
    if (FavouriteColoursModel::isEmpty(colour)) {
        if (onStore) {
            onStore(slot);
        }
    } else if (onApply) {
        onApply(colour);
    }
}

void FavouriteColoursPalette::onSlotLongPress(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= model_.colours.size()) {
        return;
    }
    // This is a reference, so the assignment below empties the model's slot itself.
    Argb& colour = model_.colours[static_cast<std::size_t>(slot)];
    if (FavouriteColoursModel::isEmpty(colour)) {
        return;
    }
    colour = theme::paletteEmptySlot;
    // The slots redraw before onClear, so listeners already see the empty slot.
    rebuild();
    if (onClear) {
        onClear(slot);
    }
}

void FavouriteColoursPalette::onModelChanged() {
    const auto selected = static_cast<std::size_t>(model_.selectedIndex);
    // Any notification rewrites the selected slot, even if the pending colour is unchanged.
    if (selected < model_.colours.size()) {
        model_.colours[selected] = model_.pendingColour;
    }
    rebuild();
}

void FavouriteColoursPalette::rebuild() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        // Slots whose colour did not change skip their repaint.
        slots_[i]->setColour(model_.colours[i]);
    }
}

void FavouriteColoursPalette::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSlots();
}

void FavouriteColoursPalette::placeSlots() {
    const double w = width();
    const double h = height();
    const double slotWidth = slotWidthShare * w;
    const double slotHeight = slotHeightShare * h;
    const double gap = slotGapShare * w;
    const double rowWidth = slotsPerRow * slotWidth + (slotsPerRow - 1) * gap;
    const double rowGap = std::min(rowGapShare * h, rowGapMost);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const int column = static_cast<int>(i) % slotsPerRow;
        const bool firstRow = static_cast<int>(i) < slotsPerRow;
        // The first row is centred, the second starts at the left.
        const double left = firstRow ? (w - rowWidth) / 2.0 : 0.0;
        // The second row's top is one slot height plus the row gap: 40 + 15 = 55 for a 400 by 100
        // palette.
        const double top = firstRow ? 0.0 : slotHeight + rowGap;
        slots_[i]->setGeometry(
            QRectF(left + column * (slotWidth + gap), top, slotWidth, slotHeight).toRect());
    }
}

}  // namespace qr

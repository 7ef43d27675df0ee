/*
 * Holds the model's notify step, the slot widget and the palette together. The palette builds
 * eight slots, maps each slot's gestures to its index, and listens to the model. A tap on an empty
 * slot selects it and asks for a colour through onStore. A later storePending then makes the
 * palette write the pending colour into the selected slot. rebuild copies every model colour into
 * its slot.
 */
#include "ui/wheels/FavouriteColours.hpp"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "ui/kit/GestureRecogniser.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"

namespace qr {

namespace {

// These are shares of the palette's width and height, and the row gap is capped at 24 pixels.
constexpr double slotWidthShare = 0.2;
constexpr double slotHeightShare = 0.4;
constexpr double slotGapShare = 0.066;
constexpr double rowGapShare = 0.15;
constexpr double rowGapMost = 24.0;
// Shares and stroke width used when painting a single slot.
constexpr double discShare = 0.8;
constexpr double symbolShare = 0.4;
constexpr double ringWidth = 2.0;
constexpr int slotsPerRow = 4;

}  // namespace

void FavouriteColoursModel::storePending(Argb colour) {
    pendingColour = colour;
    // Notifying is what puts the colour in place, since the palette's listener writes it into the
    // selected slot.
    listeners_.notify();
}

FavouriteColourSlot::FavouriteColourSlot(Argb accent, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      accent_(accent),
      gestures_(new GestureRecogniser(
          *this, GestureRecogniser::Options{.tap = true, .longPress = true}, scheduler)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    gestures_->onTap = [this](QPointF) {
        if (onTap) {
            // The callback may rebuild the palette.
            auto run = onTap;
            // The call runs on a copy, so it stays valid even if the slot's handler is replaced
            // while it runs.
            run();
        }
    };
    gestures_->onLongPress = [this](QPointF) {
        if (onLongPress) {
            auto run = onLongPress;
            run();
        }
    };
}

void FavouriteColourSlot::setColour(Argb colour) {
    if (colour != colour_) {
        colour_ = colour;
        update();
    }
}

void FavouriteColourSlot::paintEvent(QPaintEvent*) {
    const double side = std::min(width(), height());
    // Nothing is drawn at zero size.
    if (side <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (FavouriteColoursModel::isEmpty(colour_)) {
        const double symbol = symbolShare * std::min(width(), height());
        painter.setFont(theme::iconFont(symbol));
        painter.setPen(theme::color(accent_));
        const QRectF box(centre.x() - symbolShare * width() / 2.0,
                         centre.y() - symbolShare * height() / 2.0, symbolShare * width(),
                         symbolShare * height());
        painter.drawText(box, Qt::AlignCenter, theme::iconText(theme::Icon::add));
    } else {
        // The disc's diameter is 80% of the smaller side.
        const double radius = discShare * side / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(colour_));
        painter.drawEllipse(centre, radius, radius);
    }
    // The stroke lies inside the slot.
    const double ring = side / 2.0 - ringWidth / 2.0;
    // The one-pixel inset keeps the 2-pixel stroke inside the slot: for a side of 50 the ring
    // radius is 24.
    painter.setPen(QPen(theme::color(accent_), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ring, ring);
}

FavouriteColoursPalette::FavouriteColoursPalette(FavouriteColoursModel& model, QWidget* parent)
    : FavouriteColoursPalette(model, Scheduler::system(), parent) {}

FavouriteColoursPalette::FavouriteColoursPalette(FavouriteColoursModel& model,
                                                 Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* shown = new FavouriteColourSlot(accentColour, scheduler, this);
        shown->onTap = [this, index] { onSlotTap(index); };
        shown->onLongPress = [this, index] { onSlotLongPress(index); };
        slots_[i] = shown;
    }
    // The slots are filled from the model straight away, but they only get their places on a
    // resize.
    modelSubscription_ = model_.addListener([this] { onModelChanged(); });
    rebuild();
}

FavouriteColoursPalette::~FavouriteColoursPalette() = default;

void FavouriteColoursPalette::onSlotTap(int slot) {
    // Indices outside 0 to 7 are ignored.
    if (slot < 0 || static_cast<std::size_t>(slot) >= model_.colours.size()) {
        return;
    }
    // The slot is selected before onStore runs, so a storePending made from that callback, or
    // later, fills this slot.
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
    Argb& colour = model_.colours[static_cast<std::size_t>(slot)];
    if (FavouriteColoursModel::isEmpty(colour)) {
        return;
    }
    // Only a filled slot reaches this point. The palette redraws before onClear runs.
    colour = theme::paletteEmptySlot;
    rebuild();
    if (onClear) {
        onClear(slot);
    }
}

void FavouriteColoursPalette::onModelChanged() {
    // A negative index becomes a huge size after the cast and fails the range check, so nothing is
    // written.
    const auto selected = static_cast<std::size_t>(model_.selectedIndex);
    if (selected < model_.colours.size()) {
        model_.colours[selected] = model_.pendingColour;
    }
    rebuild();
}

void FavouriteColoursPalette::rebuild() {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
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
    // For a 400 by 100 palette, slots are 80 by 40 and the gap is 26.4. The first row is 399.2
    // wide and starts at 0.4, and the row gap is min(15, 24) = 15.
    const double rowGap = std::min(rowGapShare * h, rowGapMost);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const int column = static_cast<int>(i) % slotsPerRow;
        const bool firstRow = static_cast<int>(i) < slotsPerRow;
        // The first row is centred, the second starts at the left.
        const double left = firstRow ? (w - rowWidth) / 2.0 : 0.0;
        // So slot 5 sits in column 1 of the second row, at left 106.4 and top 55.
        const double top = firstRow ? 0.0 : slotHeight + rowGap;
        slots_[i]->setGeometry(
            QRectF(left + column * (slotWidth + gap), top, slotWidth, slotHeight).toRect());
    }
}

}  // namespace qr

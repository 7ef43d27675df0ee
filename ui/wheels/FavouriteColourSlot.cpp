/*
 * Paints one palette slot and passes its taps and long presses on to the slot's own onTap and
 * onLongPress. The recogniser is given the scheduler and reports both gestures. setColour repaints
 * only when the colour actually changes.
 */
#include "ui/wheels/FavouriteColourSlot.hpp"

#include <QPainter>

#include <algorithm>

#include "ui/kit/GestureRecogniser.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/wheels/FavouriteColoursModel.hpp"

namespace qr {

namespace {

// Disc diameter and symbol size are shares of the smaller side. The ring stroke width is in
// pixels.
constexpr double discShare = 0.8;
constexpr double symbolShare = 0.4;
constexpr double ringWidth = 2.0;

}  // namespace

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
            run();
        }
    };
    gestures_->onLongPress = [this](QPointF) {
        if (onLongPress) {
            // Copied for the same reason as the tap callback.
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
    // A zero-sized slot returns before a painter is opened.
    if (side <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (FavouriteColoursModel::isEmpty(colour_)) {
        // The add symbol and its box take 40% of the slot in each direction, centred.
        const double symbol = symbolShare * std::min(width(), height());
        painter.setFont(theme::iconFont(symbol));
        painter.setPen(theme::color(accent_));
        const QRectF box(centre.x() - symbolShare * width() / 2.0,
                         centre.y() - symbolShare * height() / 2.0, symbolShare * width(),
                         symbolShare * height());
        painter.drawText(box, Qt::AlignCenter, theme::iconText(theme::Icon::add));
    } else {
        const double radius = discShare * side / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(colour_));
        painter.drawEllipse(centre, radius, radius);
    }
    // The stroke lies inside the slot.
    const double ring = side / 2.0 - ringWidth / 2.0;
    // The ring radius is side / 2 − 1, so the 2-pixel stroke ends at the slot's edge. A 50-pixel
    // slot gets a disc of radius 20 and a ring stroke that runs from 23 to 25.
    painter.setPen(QPen(theme::color(accent_), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ring, ring);
}

}  // namespace qr

#pragma once

#include <QWidget>

#include <functional>

#include "device/base/Scheduler.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

class GestureRecogniser;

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

}  // namespace qr

#pragma once

#include "ui/kit/ColourMath.hpp"
#include "ui/wheels/WheelTab.hpp"

namespace qr {

class ColourTabListener;
class ColourWheel;

// The "Color" tab of the scene panel: the colour wheel and the wheel's
// favourite palette. Made once by the panel and kept while it is open.
class ColourTab : public WheelTab {
    Q_OBJECT

public:
    explicit ColourTab(ZoneScene scene, QWidget* parent = nullptr);
    // The palette's long press runs on `scheduler`.
    ColourTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent = nullptr);
    ~ColourTab() override;

    Argb currentColour() const { return currentColour_; }
    void setCurrentColour(Argb colour);

    ColourWheel& wheel() const { return *colourWheel_; }
    ColourTabListener& tabListener() const;

protected:
    void build() override;

private:
    Argb currentColour_;
    ColourWheel* colourWheel_;
};

}  // namespace qr

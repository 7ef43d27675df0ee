/*
 * Keeps currentColour_ as the one colour the tab shows. setCurrentColour stores it and asks for a
 * rebuild, and build then pushes it into the wheel and rebuilds the palette. The listener is
 * installed before the wheel is handed to setWheel.
 */
#include "ui/wheels/ColourTab.hpp"

#include <memory>

#include "ui/theme/Theme.hpp"
#include "ui/wheels/ColourTabListener.hpp"
#include "ui/wheels/ColourWheel.hpp"

namespace qr {

namespace {

// White when the scene has no state or reports no colour.
Argb initialColourOf(const ZoneScene& scene) {
    if (scene.state && scene.state->colour) {
        return *scene.state->colour;
    }
    return theme::white;
}

}  // namespace

ColourTab::ColourTab(ZoneScene scene, QWidget* parent)
    : ColourTab(std::move(scene), Scheduler::system(), parent) {}

ColourTab::ColourTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent)
    : WheelTab(std::move(scene), scheduler, parent),
      currentColour_(initialColourOf(this->scene())),
      colourWheel_(new ColourWheel(this)) {
    setListener(std::make_unique<ColourTabListener>(*this));
    // The wheel shows the starting colour at once, before any rebuild.
    colourWheel_->setColour(currentColour_);
    setWheel<ColourTabListener>(colourWheel_);
}

ColourTab::~ColourTab() = default;

ColourTabListener& ColourTab::tabListener() const {
    // Relies on the constructor having set a ColourTabListener.
    return *static_cast<ColourTabListener*>(listener());
}

void ColourTab::setCurrentColour(Argb colour) {
    currentColour_ = colour;
    requestRebuild();
}

void ColourTab::build() {
    colourWheel_->setColour(currentColour_);
    palette().rebuild();
}

}  // namespace qr

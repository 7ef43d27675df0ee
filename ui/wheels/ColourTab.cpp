#include "ui/wheels/ColourTab.hpp"

#include <memory>

namespace qr {

namespace {

Argb initialColourOf(const ZoneScene& scene) {
    if (scene.state && scene.state->colour) {
        return *scene.state->colour;
    }
    return theme::white;
}

}  // namespace

void ColourTabListener::onScenesChanged() {
    ColourTab* tab = state();
    if (!following() || tab == nullptr) {
        return;
    }
    const ZoneScene& scene = tab->scene();
    if (scene.state && scene.state->colour) {
        tab->setCurrentColour(*scene.state->colour);
    }
}

void ColourTabListener::sendColour(Argb colour) {
    ColourTab* tab = state();
    if (tab == nullptr || !sendSceneColour(tab->scene(), SceneControl::rgbWheel, colour)) {
        return;
    }
    tab->setCurrentColour(colour);
}

void ColourTabListener::storeCurrentColour(int slot) {
    ColourTab* tab = state();
    if (tab == nullptr) {
        return;
    }
    const Argb colour = tab->currentColour();
    if (argbToHsv(colour).value < ColourWheel::thumbMinimumValue) {
        return;
    }
    tab->paletteModel().storePending(colour);
    storeFavourite(colour, slot);
}

void ColourTabListener::applyFavourite(Argb colour) {
    sendColour(colour);
}

ColourTab::ColourTab(ZoneScene scene, QWidget* parent)
    : ColourTab(std::move(scene), Scheduler::system(), parent) {}

ColourTab::ColourTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent)
    : WheelTab(std::move(scene), scheduler, parent),
      currentColour_(initialColourOf(this->scene())),
      colourWheel_(new ColourWheel(this)) {
    setListener(std::make_unique<ColourTabListener>(*this));
    colourWheel_->setColour(currentColour_);
    setWheel<ColourTabListener>(colourWheel_);
}

ColourTab::~ColourTab() = default;

void ColourTab::setCurrentColour(Argb colour) {
    currentColour_ = colour;
    requestRebuild();
}

void ColourTab::build() {
    colourWheel_->setColour(currentColour_);
    palette().rebuild();
}

}  // namespace qr

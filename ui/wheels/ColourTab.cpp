#include "ui/wheels/ColourTab.hpp"

#include <memory>

#include "app/AppServices.hpp"
#include "ui/scenekit/SceneLock.hpp"

namespace qr {

namespace {

Argb initialColourOf(const ZoneScene& scene) {
    if (scene.state && scene.state->colour) {
        return *scene.state->colour;
    }
    return theme::white;
}

}  // namespace

void ColourTabListener::start() {
    follow(appServices().notifiers().scenesChanged, &ColourTabListener::onScenesChanged);
    loadFavourites();
}

void ColourTabListener::onScenesChanged() {
    ColourTab* tab = state();
    if (!follow_ || tab == nullptr) {
        return;
    }
    const ZoneScene& scene = tab->scene();
    if (scene.state && scene.state->colour) {
        tab->setCurrentColour(*scene.state->colour);
    }
}

void ColourTabListener::sendColour(Argb colour) {
    ColourTab* tab = state();
    if (tab == nullptr || !sendSceneColour(tab->scene(), ControlIdentifier::rgbWheel, colour)) {
        return;
    }
    tab->setCurrentColour(colour);
}

void ColourTabListener::loadFavourites() {
    if (ColourTab* tab = state()) {
        loadFavouriteColours(tab->scene(), FavouritePalette::wheel, tab->paletteModel());
    }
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
    ColourTab* tab = state();
    if (tab == nullptr || checkSceneLocked(tab->scene())) {
        return;
    }
    sendColour(colour);
}

void ColourTabListener::storeFavourite(std::optional<Argb> colour, int slot) {
    if (ColourTab* tab = state()) {
        storeFavouriteColour(tab->liveScene().edit(), FavouritePalette::wheel, colour, slot);
    }
}

ColourTab::ColourTab(ZoneScene scene, QWidget* parent)
    : ColourTab(std::move(scene), Scheduler::system(), parent) {}

ColourTab::ColourTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent)
    : WheelTab(std::move(scene), scheduler, parent),
      currentColour_(initialColourOf(this->scene())),
      wheel_(new ColourWheel(this)) {
    setListener(std::make_unique<ColourTabListener>(*this));
    // Guarded: the wheel and the palette outlive the listener while the
    // page's children are taken down.
    wheel_->onStart = guarded([this] { tabListener().setFollowing(false); });
    wheel_->onChange = guarded([this](Argb colour) { tabListener().sendColour(colour); });
    wheel_->onEnd = guarded([this] { tabListener().setFollowing(true); });
    palette().onStore = guarded([this](int slot) { tabListener().storeCurrentColour(slot); });
    palette().onApply = guarded([this](Argb colour) { tabListener().applyFavourite(colour); });
    palette().onClear =
        guarded([this](int slot) { tabListener().storeFavourite(std::nullopt, slot); });
    wheel_->setColour(currentColour_);
    setWheel(wheel_);
}

ColourTab::~ColourTab() = default;

void ColourTab::setCurrentColour(Argb colour) {
    currentColour_ = colour;
    requestRebuild();
}

void ColourTab::build() {
    wheel_->setColour(currentColour_);
    palette().rebuild();
}

}  // namespace qr

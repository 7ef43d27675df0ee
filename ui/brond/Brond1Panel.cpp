#include "ui/brond/Brond1Panel.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/AppServices.hpp"
#include "device/model/DeviceClasses.hpp"

namespace qr {

namespace {

namespace layout = brond::brond1;

constexpr std::uint8_t fullValue = 255;

// Pressed on pointer-down, released on the lift that completes the press
// and on every other end of it.
constexpr GestureRecogniser::Options keyOptions{.press = true, .cancelOnLeave = true};

void sendButton(Brond1SceneButton scene, Brond1OtherButton other, std::uint8_t value) {
    appServices().agent().sendBrond1Button(scene, other, value);
}

}  // namespace

Brond1Panel::Brond1Panel(Scheduler& scheduler, QWidget* parent)
    : BrondPanelView(layout::picture, scheduler, parent) {
    // In the order of the panel's table, later elements on top.
    addButtonKey(layout::blackoutKey, Brond1OtherButton::blackout);
    blackoutLamp_ = addLamp(layout::blackoutLamp);
    for (int slot = 0; slot < Brond1PanelLamps::sceneCount; ++slot) {
        addSceneKey(slot);
        sceneLamps_[static_cast<std::size_t>(slot)] =
            addLamp(layout::sceneLeds[static_cast<std::size_t>(slot)]);
    }
    for (std::size_t page = 0; page < pageLamps_.size(); ++page) {
        pageLamps_[page] = addLamp(layout::pageLeds[page]);
    }
    for (std::size_t mode = 0; mode < modeLamps_.size(); ++mode) {
        modeLamps_[mode] = addLamp(layout::modeLeds[mode]);
    }
    addButtonKey(layout::pageDownKey, Brond1OtherButton::pageDown);
    addButtonKey(layout::pageUpKey, Brond1OtherButton::pageUp);
    addButtonKey(layout::selectKey, Brond1OtherButton::select);
    for (std::size_t level = 0; level < levelLamps_.size(); ++level) {
        levelLamps_[level] = addLamp(layout::levelLeds[level]);
    }

    strip_ = addKey(layout::dimmerStrip, {.press = true, .drag = DragKind::free});
    GestureRecogniser& strip = strip_->gestures();
    strip.onPressDown = [this](QPointF at) { sendDimmerLevel(at); };
    strip.onDragStart = [this](const DragEvent& drag) {
        stripDragging_ = true;
        sendDimmerLevel(drag.position);
    };
    strip.onDragUpdate = [this](const DragEvent& drag) { sendDimmerLevel(drag.position); };
    strip.onDragEnd = [this](const DragEvent&) {
        stripDragging_ = false;
        sendRelease();
    };
    // A drag lost on the way ends as one that ended; a touch that never
    // moved has had its pair already.
    strip.onDragCancel = [this] {
        if (std::exchange(stripDragging_, false)) {
            sendRelease();
        }
    };
}

void Brond1Panel::addSceneKey(int slot) {
    PanelKey* k = addKey(layout::sceneKeys[static_cast<std::size_t>(slot)], keyOptions);
    k->gestures().onPressDown = [this, slot](QPointF) { pressSceneButton(slot); };
    k->gestures().onPressUp = [this](QPointF) { sendRelease(); };
    // Once the press went out the controller must hear the release, however
    // the touch ended, or it keeps the button held.
    k->gestures().onPressCancel = [this] { sendRelease(); };
}

void Brond1Panel::addButtonKey(const brond::Key& key, Brond1OtherButton button) {
    PanelKey* k = addKey(key, keyOptions);
    k->gestures().onPressDown = [button](QPointF) {
        sendButton(Brond1SceneButton::noSceneButton, button, fullValue);
    };
    k->gestures().onPressUp = [this](QPointF) { sendRelease(); };
    k->gestures().onPressCancel = [this] { sendRelease(); };
}

void Brond1Panel::setDevice(DevicePtr device) {
    device_ = std::move(device);
}

void Brond1Panel::refresh() {
    if (const auto* brond1 = dynamic_cast<const Brond1Device*>(device_.get())) {
        lamps_.refreshLeds(brond1->panelState());
    }
    showLamps();
}

void Brond1Panel::laidOut() {
    dimmerStripLength_ = layout::dimmerStripLength.in(fit());
    refresh();
}

int Brond1Panel::dimmerLevelAt(double x) const {
    if (dimmerStripLength_ <= 0) {
        return 0;
    }
    const double level = std::clamp(x * 100 / dimmerStripLength_, 0.0, 100.0);
    return static_cast<int>(level);
}

void Brond1Panel::pressSceneButton(int slot) {
    const Brond1SceneButton button = lamps_.sceneLeds[static_cast<std::size_t>(slot)].sceneButton;
    // Lit at once, before the controller reports it.
    lamps_.showSceneButtonLed(button);
    showLamps();
    sendButton(button, Brond1OtherButton::noButton, fullValue);
}

void Brond1Panel::sendRelease() {
    sendButton(Brond1SceneButton::noSceneButton, Brond1OtherButton::noButton, fullValue);
}

void Brond1Panel::sendDimmerLevel(QPointF at) {
    const int level = dimmerLevelAt(strip_->inArea(at).x());
    sendButton(Brond1SceneButton::noSceneButton, Brond1OtherButton::noButton,
               static_cast<std::uint8_t>(level));
    sendRelease();
}

void Brond1Panel::showLamps() {
    blackoutLamp_->setLit(lamps_.blackoutLit);
    for (std::size_t i = 0; i < sceneLamps_.size(); ++i) {
        sceneLamps_[i]->setLit(lamps_.sceneLeds[i].lit);
    }
    for (std::size_t i = 0; i < pageLamps_.size(); ++i) {
        pageLamps_[i]->setLit(lamps_.pageLeds[i].lit);
    }
    for (std::size_t i = 0; i < modeLamps_.size(); ++i) {
        modeLamps_[i]->setLit(lamps_.modeLeds[i].lit);
    }
    for (std::size_t i = 0; i < levelLamps_.size(); ++i) {
        levelLamps_[i]->setLit(lamps_.levelLeds[i].lit);
    }
}

}  // namespace qr

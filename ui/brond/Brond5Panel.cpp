#include "ui/brond/Brond5Panel.hpp"

#include <QMetaObject>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "ui/frame/ColourDot.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

namespace layout = brond::brond5;

// Six colour sectors of 255 steps round the ring.
constexpr double ringSteps = 1530;

}  // namespace

Brond5Panel::Brond5Panel(Scheduler& scheduler, QWidget* parent)
    : BrondPanelView(layout::picture, scheduler, parent),
      ledColour_(theme::color(theme::brond5LedInitial)) {
    // In the order of the panel's table, later elements on top: the centre
    // key over the colour dot, the dot over the ring.
    addTapKey(layout::topKey);
    for (int slot = 0; slot < 6; ++slot) {
        addSceneKey(slot);
    }
    for (const brond::Key& key :
         {layout::dimMinusKey, layout::dimPlusKey, layout::satMinusKey, layout::satPlusKey}) {
        addLevelKey(key);
    }
    addRing();
    colourDot_ = new ColourDot(ledColour_, false, this);
    colourDot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    addTapKey(layout::centreKey);
}

void Brond5Panel::addTapKey(const brond::Key& key) {
    const int code = key.code;
    PanelKey* k = addKey(key, {.tap = true, .cancelOnLeave = true});
    k->gestures().onTap = [this, code](QPointF) {
        sendBrondButton(ButtonEvent::evSingleClick, code);
    };
}

void Brond5Panel::addSceneKey(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    const brond::Key& key = layout::sceneKeys[index];
    const int code = key.code;
    PanelKey* k = addKey(key, {.tap = true, .cancelOnLeave = true});
    sceneLamps_[index] = addLamp(layout::sceneLeds[index]);
    k->gestures().onTap = [this, index, code](QPointF) {
        for (std::size_t i = 0; i < sceneLeds_.size(); ++i) {
            sceneLeds_[i].lit = i == index;
        }
        showLamps();
        sendBrondButton(ButtonEvent::evSingleClick, code);
        // The panel lays itself out again after its own change, and the
        // lamps then show what the controller reported.
        QMetaObject::invokeMethod(
            this, [this] { showLeds(); }, Qt::QueuedConnection);
    };
}

void Brond5Panel::addLevelKey(const brond::Key& key) {
    const int code = key.code;
    PanelKey* k = addKey(key, {.press = true, .cancelOnLeave = true});
    GestureRecogniser& gestures = k->gestures();
    gestures.onPressDown = [this, code](QPointF) {
        sendBrondButton(ButtonEvent::evSingleClick, code);
    };
    gestures.onPressUp = [this, code](QPointF) { sendBrondButton(ButtonEvent::evReleased, code); };
    // The controller keeps changing the level until it hears the release, so
    // a touch that ends any other way releases too.
    gestures.onPressCancel = [this, code] { sendBrondButton(ButtonEvent::evReleased, code); };
}

void Brond5Panel::addRing() {
    ring_ = addKey(layout::hueRing, {.press = true, .drag = DragKind::free});
    const int code = layout::hueRing.code;
    GestureRecogniser& gestures = ring_->gestures();
    gestures.onPressDown = [this, code](QPointF at) {
        ringTouched_ = true;
        sendBrondButton(ButtonEvent::evTouched, code, hueValueAt(ring_->inArea(at)));
    };
    const auto move = [this, code](const DragEvent& drag) {
        sendBrondButton(ButtonEvent::evMove, code, hueValueAt(ring_->inArea(drag.position)));
    };
    gestures.onDragStart = move;
    gestures.onDragUpdate = move;
    // One release follows every touch: after a drag, and after a touch that
    // lifted without moving or was lost.
    const auto release = [this, code] {
        if (std::exchange(ringTouched_, false)) {
            sendBrondButton(ButtonEvent::evReleased, code, 0);
        }
    };
    gestures.onDragEnd = [release](const DragEvent&) { release(); };
    gestures.onDragCancel = release;
}

int Brond5Panel::hueValueAt(QPointF inRing) const {
    return hueValueAt(inRing, ringCentreX_, ringCentreY_);
}

int Brond5Panel::hueValueAt(QPointF inRing, double centreX, double centreY) {
    // 0 pointing left, growing counter-clockwise on screen (y grows downward);
    // straight down gives 1274, just below the 1275 of exact arithmetic.
    double angle = (controllerHalfTurn - std::atan2(inRing.y() - centreY, inRing.x() - centreX)) *
                   controllerDegreesPerRadian;
    // The zero moved to 30 degrees below the rightward direction.
    angle = angle >= 150 ? angle - 150 : angle + 210;
    return static_cast<int>(angle * ringSteps / 360);
}

void Brond5Panel::setStatus(const QColor& ledColour,
                            std::shared_ptr<const Brond5StatusRXMessage> status) {
    ledColour_ = ledColour;
    status_ = std::move(status);
    colourDot_->setColour(ledColour_);
    showLeds();
}

void Brond5Panel::showLeds() {
    const std::optional<Brond5StatusRXMessage::LitScene> lit =
        status_ ? status_->litScene() : std::nullopt;
    std::optional<std::size_t> held;
    for (std::size_t i = 0; i < sceneLeds_.size(); ++i) {
        if (lit && sceneLeds_[i].ledScene == lit->first) {
            held = i;
        }
    }
    // A single scene lights its lamp alone; a level lights every lamp up to
    // the scene given.
    const bool single = lit && lit->second == LedSceneType::ledSceneNumber;
    for (std::size_t i = 0; i < sceneLeds_.size(); ++i) {
        sceneLeds_[i].lit = held && (single ? i == *held : i <= *held);
    }
    showLamps();
}

void Brond5Panel::laidOut() {
    ringCentreX_ = layout::ringCentreX.in(fit());
    ringCentreY_ = layout::ringCentreY.in(fit());
    colourDot_->setGeometry(placed(layout::colourDot).toAlignedRect());
    showLeds();
}

void Brond5Panel::showLamps() {
    for (std::size_t i = 0; i < sceneLamps_.size(); ++i) {
        sceneLamps_[i]->setLit(sceneLeds_[i].lit);
    }
}

}  // namespace qr

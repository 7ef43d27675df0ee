#include "ui/brond/Brond3Panel.hpp"

#include <QPainter>

#include <cmath>
#include <cstddef>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

namespace layout = brond::brond3;

constexpr int displayTextWeight = 500;

// The screen each mode key's lamp stands for, in lamp order.
constexpr std::array<ScreenCode::Value, 4> modeScreens{ScreenCode::dimmer, ScreenCode::scene,
                                                       ScreenCode::colour, ScreenCode::speed};

QString text(const std::string& bytes) {
    return QString::fromStdString(bytes);
}

}  // namespace

Brond3Panel::Brond3Panel(Scheduler& scheduler, QWidget* parent)
    : BrondPanelView(layout::picture, scheduler, parent) {
    // In the order of the panel's table, later elements on top: the undo
    // key over the wheel, the wheel over the corners of the mode keys.
    addButton(layout::onOffKey, Hold::longPress);
    addButton(layout::leftKey, Hold::longPress);
    addButton(layout::rightKey, Hold::longPress);
    addButton(layout::cancelKey, Hold::none);
    addButton(layout::okKey, Hold::longPress);
    addButton(layout::dimmerConfKey, Hold::ultraLong);
    modeLamps_[0] = addLamp(layout::modeLamps[0]);
    addButton(layout::sceneKey, Hold::ultraLong);
    modeLamps_[1] = addLamp(layout::modeLamps[1]);
    addButton(layout::colorConfKey, Hold::ultraLong);
    modeLamps_[2] = addLamp(layout::modeLamps[2]);
    addButton(layout::speedKey, Hold::ultraLong);
    modeLamps_[3] = addLamp(layout::modeLamps[3]);
    addWheel();
    centreLamp_ = addLamp(layout::centreLamp);
    addButton(layout::undoKey, Hold::longPress);
}

Brond3Panel::~Brond3Panel() = default;

void Brond3Panel::addButton(const brond::Key& key, Hold hold) {
    const int code = key.code;
    // The cancel key reacts to taps only, but a held cancel key must not end
    // in a tap either: its long press is taken and does nothing.
    PanelKey* k = addKey(key, {.tap = true, .longPress = true, .cancelOnLeave = true});
    GestureRecogniser& gestures = k->gestures();
    gestures.onTap = [this, code](QPointF) { sendBrondButton(ButtonEvent::evSingleClick, code); };
    if (hold == Hold::none) {
        return;
    }
    gestures.onLongPress = [this, code, hold](QPointF) {
        sendBrondButton(ButtonEvent::evLongTouch, code);
        if (hold == Hold::ultraLong) {
            startUltraLong(code);
        }
    };
    gestures.onLongPressEnd = [this, code](QPointF) { endLongPress(code); };
    // A held key that loses the pointer is released all the same.
    gestures.onLongPressCancel = [this, code] { endLongPress(code); };
}

void Brond3Panel::addWheel() {
    wheel_ = addKey(layout::wheel, {.tap = true, .drag = DragKind::free});
    GestureRecogniser& gestures = wheel_->gestures();
    gestures.onTap = [this](QPointF at) { sendWheel(ButtonEvent::evSingleClick, at); };
    gestures.onDragStart = [this](const DragEvent& drag) {
        sendWheel(ButtonEvent::evMove, drag.position);
    };
    gestures.onDragUpdate = [this](const DragEvent& drag) {
        sendWheel(ButtonEvent::evMove, drag.position);
    };
    const auto release = [this] {
        sendBrondButton(ButtonEvent::evReleased, layout::wheel.code, lastWheelValue_);
    };
    gestures.onDragEnd = [release](const DragEvent&) { release(); };
    // Also when a touch ends without moving: the drag it might have become
    // is abandoned before the tap.
    gestures.onDragCancel = release;
}

void Brond3Panel::startUltraLong(int code) {
    // Replaces the timer of a mode key held before.
    ultraLongTimer_ = std::make_unique<Alarm>(
        scheduler(), [this, code] { sendBrondButton(ButtonEvent::evUltraLong, code); });
    ultraLongTimer_->setAfter(ultraLongMillis);
}

void Brond3Panel::endLongPress(int code) {
    sendBrondButton(ButtonEvent::evReleased, code);
    if (ultraLongTimer_) {
        ultraLongTimer_->cancel();
    }
}

void Brond3Panel::sendWheel(ButtonEvent event, QPointF at) {
    lastWheelValue_ = wheelValueAt(wheel_->inArea(at));
    sendBrondButton(event, layout::wheel.code, lastWheelValue_);
}

int Brond3Panel::wheelValueAt(QPointF inWheel) const {
    return wheelValueAt(inWheel, wheelCentreX_, wheelCentreY_);
}

int Brond3Panel::wheelValueAt(QPointF inWheel, double centreX, double centreY) {
    // 0 pointing left, growing clockwise on screen (y grows downward).
    double angle = (std::atan2(inWheel.y() - centreY, inWheel.x() - centreX) + controllerHalfTurn) *
                   controllerDegreesPerRadian;
    // A quarter turn on, so that 0 points down.
    angle = angle >= 270 ? angle - 270 : angle + 90;
    return static_cast<int>(angle * 255 / 360);
}

void Brond3Panel::setStatus(std::shared_ptr<const UiStatusV2RXMessage> status) {
    status_ = std::move(status);
    showLamps();
    update();
}

QString Brond3Panel::topLine() const {
    return status_ ? text(status_->firstDisplayText()) : QString();
}

QString Brond3Panel::numberText() const {
    if (!status_) {
        return QString();
    }
    return QString::number(status_->displayNumber()).rightJustified(2, QLatin1Char('0'));
}

QString Brond3Panel::bottomLine() const {
    return status_ ? text(status_->secondDisplayText()) : QString();
}

void Brond3Panel::laidOut() {
    wheelCentreX_ = layout::wheelCentreX.in(fit());
    wheelCentreY_ = layout::wheelCentreY.in(fit());
    showLamps();
}

void Brond3Panel::showLamps() {
    const std::optional<ScreenCode> screen = status_ ? status_->screenCode() : std::nullopt;
    for (std::size_t i = 0; i < modeLamps_.size(); ++i) {
        modeLamps_[i]->setLit(screen == modeScreens[i]);
    }
    centreLamp_->setLit(status_ && status_->ledStatus() == LedStatus::on);
}

void Brond3Panel::paintOverPicture(QPainter& painter) {
    painter.fillRect(placed(layout::displayBackground), theme::color(theme::black));
    const QRectF top = placed(layout::topDisplayLine);
    const QRectF bottom = placed(layout::bottomDisplayLine);
    painter.fillRect(top, theme::color(theme::white));
    painter.fillRect(bottom, theme::color(theme::white));

    painter.setFont(theme::appFont(layout::displayLineFontSize.in(fit()), displayTextWeight));
    painter.setPen(theme::color(theme::themeText));
    painter.drawText(top, Qt::AlignCenter | Qt::TextSingleLine, topLine());
    painter.drawText(bottom, Qt::AlignCenter | Qt::TextSingleLine, bottomLine());

    painter.setFont(theme::appFont(layout::displayNumberFontSize.in(fit()), displayTextWeight));
    painter.setPen(theme::color(theme::white));
    painter.drawText(placed(layout::displayNumber), Qt::AlignCenter | Qt::TextSingleLine,
                     numberText());
}

}  // namespace qr

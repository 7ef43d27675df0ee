#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

#include "core/DeviceStatus.hpp"
#include "device/base/Scheduler.hpp"
#include "ui/brond/BrondPanelView.hpp"

namespace qr {

// The on-screen Brond 3: the controller's display (two text lines round a
// number) and mode lamps from its last display status, ten keys that can be
// tapped and held (the four mode keys also held past 2 s) and the wheel.
class Brond3Panel : public BrondPanelView {
    Q_OBJECT

public:
    // How long a mode key is held, from the start of its long press, before
    // it counts as an ultra-long press.
    static constexpr std::int64_t ultraLongMillis = 2000;

    explicit Brond3Panel(Scheduler& scheduler, QWidget* parent = nullptr);
    ~Brond3Panel() override;

    // What the display and the lamps show; none shows an empty display.
    void setStatus(std::shared_ptr<const UiStatusV2RXMessage> status);
    const std::shared_ptr<const UiStatusV2RXMessage>& status() const { return status_; }

    // The display as it is drawn.
    QString topLine() const;
    QString numberText() const;
    QString bottomLine() const;
    // dimmerConf, scene, colorConf, speed.
    LedIndicator& modeLamp(int index) const { return *modeLamps_[static_cast<std::size_t>(index)]; }
    LedIndicator& centreLamp() const { return *centreLamp_; }

    // The wheel's value at a position measured from the wheel area's top-left
    // corner: 0 straight below the centre, growing clockwise to 254.
    int wheelValueAt(QPointF inWheel) const;
    static int wheelValueAt(QPointF inWheel, double centreX, double centreY);
    double wheelCentreX() const { return wheelCentreX_; }
    double wheelCentreY() const { return wheelCentreY_; }
    int lastWheelValue() const { return lastWheelValue_; }
    bool ultraLongPending() const { return ultraLongTimer_ != nullptr && ultraLongTimer_->isSet(); }

protected:
    void laidOut() override;
    void paintOverPicture(QPainter& painter) override;

private:
    enum class Hold { none, longPress, ultraLong };

    void addButton(const brond::Key& key, Hold hold);
    void addWheel();
    void startUltraLong(int code);
    void endLongPress(int code);
    void sendWheel(ButtonEvent event, QPointF at);
    void showLamps();

    std::shared_ptr<const UiStatusV2RXMessage> status_;
    std::unique_ptr<Alarm> ultraLongTimer_;
    double wheelCentreX_ = 0;
    double wheelCentreY_ = 0;
    int lastWheelValue_ = 0;
    PanelKey* wheel_ = nullptr;
    std::array<LedIndicator*, 4> modeLamps_{};
    LedIndicator* centreLamp_ = nullptr;
};

}  // namespace qr

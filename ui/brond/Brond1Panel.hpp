#pragma once

#include <memory>

#include "device/model/Device.hpp"
#include "ui/brond/Brond1PanelLamps.hpp"
#include "ui/brond/BrondPanelView.hpp"

namespace qr {

class Brond1Device;

// The on-screen Brond 1 (brond1A, brond1B, brond1C): eight scene keys, the
// blackout, page and select keys and the dimmer strip, each pressing the
// controller's button through the agent, and the lamps of its LEDs.
//
// The lamps are derived from the device's panel fields whenever new data
// arrives (`refresh`, which the Brond page runs at every rebuild) and when
// the panel is resized; a press repaints only the lamp it lights, which
// then stays until the next report.
class Brond1Panel : public BrondPanelView {
    Q_OBJECT

public:
    explicit Brond1Panel(Scheduler& scheduler, QWidget* parent = nullptr);

    // The connected device; any other class than a Brond 1 leaves the lamps
    // as they are.
    void setDevice(DevicePtr device);
    const DevicePtr& device() const { return device_; }
    // The lamps again from the device's fields.
    void refresh();

    const Brond1PanelLamps& lamps() const { return lamps_; }
    // The lamp views, as drawn.
    LedIndicator& sceneLamp(int slot) const { return *sceneLamps_[static_cast<std::size_t>(slot)]; }
    LedIndicator& blackoutLamp() const { return *blackoutLamp_; }
    // The width that the dimmer scale and the level bar span.
    double dimmerStripLength() const { return dimmerStripLength_; }
    // The level at `x` from the strip's start: 0..100.
    int dimmerLevelAt(double x) const;

protected:
    void laidOut() override;

private:
    void addSceneKey(int slot);
    void addButtonKey(const brond::Key& key, Brond1OtherButton button);
    void pressSceneButton(int slot);
    void sendRelease();
    void sendDimmerLevel(QPointF at);
    // Shows the lamp flags.
    void showLamps();

    DevicePtr device_;
    Brond1PanelLamps lamps_;
    double dimmerStripLength_ = 0;
    // Whether the dimmer strip's drag has started (its end sends one more
    // release; a touch that never became a drag does not).
    bool stripDragging_ = false;
    LedIndicator* blackoutLamp_ = nullptr;
    std::array<LedIndicator*, Brond1PanelLamps::sceneCount> sceneLamps_{};
    std::array<LedIndicator*, Brond1PanelLamps::pageCount> pageLamps_{};
    std::array<LedIndicator*, 3> modeLamps_{};
    std::array<LedIndicator*, Brond1PanelLamps::levelCount> levelLamps_{};
    PanelKey* strip_ = nullptr;
};

}  // namespace qr

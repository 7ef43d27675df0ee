#pragma once

#include <QColor>

#include <array>
#include <memory>

#include "core/DeviceStatus.hpp"
#include "ui/brond/BrondPanelView.hpp"

namespace qr {

class ColourDot;

struct Brond5SceneSlot {
    Brond5Button scene;
    LedScene ledScene;
    bool lit = false;
};

// The on-screen Brond 5: six scene keys with their lamps, dimmer and
// saturation keys, the top and centre keys, the hue ring and a dot in the
// colour the controller reports.
class Brond5Panel : public BrondPanelView {
    Q_OBJECT

public:
    explicit Brond5Panel(Scheduler& scheduler, QWidget* parent = nullptr);

    // The colour of the dot and the status the scene lamps follow (none: all
    // dark).
    void setStatus(const QColor& ledColour, std::shared_ptr<const Brond5StatusRXMessage> status);
    QColor ledColour() const { return ledColour_; }
    const std::shared_ptr<const Brond5StatusRXMessage>& status() const { return status_; }

    const std::array<Brond5SceneSlot, 6>& sceneLeds() const { return sceneLeds_; }
    // The scene lamps again from the status.
    void showLeds();

    // The ring's value at a position measured from the ring area's top-left
    // corner: 0 lies 30 degrees below the rightward direction, growing
    // counter-clockwise to 1529.
    int hueValueAt(QPointF inRing) const;
    static int hueValueAt(QPointF inRing, double centreX, double centreY);
    double ringCentreX() const { return ringCentreX_; }
    double ringCentreY() const { return ringCentreY_; }
    ColourDot& colourDot() const { return *colourDot_; }

protected:
    void laidOut() override;

private:
    void addTapKey(const brond::Key& key);
    void addSceneKey(int slot);
    void addLevelKey(const brond::Key& key);
    void addRing();
    void showLamps();

    QColor ledColour_;
    std::shared_ptr<const Brond5StatusRXMessage> status_;
    std::array<Brond5SceneSlot, 6> sceneLeds_{{
        {Brond5Button::scene1, LedScene::ledScene1},
        {Brond5Button::scene2, LedScene::ledScene2},
        {Brond5Button::scene3, LedScene::ledScene3},
        {Brond5Button::scene4, LedScene::ledScene4},
        {Brond5Button::scene5, LedScene::ledScene5},
        {Brond5Button::scene6, LedScene::ledScene6},
    }};
    std::array<LedIndicator*, 6> sceneLamps_{};
    double ringCentreX_ = 0;
    double ringCentreY_ = 0;
    PanelKey* ring_ = nullptr;
    // Between the touch on the ring and its one release.
    bool ringTouched_ = false;
    ColourDot* colourDot_ = nullptr;
};

}  // namespace qr

#pragma once

#include <vector>

#include "device/model/ExtraColourName.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"

namespace qr {

class ExtrasTabListener;
class VerticalSlider;

// The scene panel's last tab: Speed and a slider for each of the device's
// first three extra colours.
class ExtrasTab : public PageState {
    Q_OBJECT

public:
    static constexpr std::size_t mostExtraColourSliders = 3;

    ExtrasTab(ZoneScene scene, std::vector<ExtraColourName> extraColourNames, bool hideSpeed,
              QWidget* parent = nullptr);
    ~ExtrasTab() override;

    const ZoneScene& scene() const { return scene_.get(); }
    const std::vector<ExtraColourName>& extraColourNames() const { return names_; }

    // Null when hidden.
    VerticalSlider* speedSlider() const { return speed_; }
    // The slider of extra colour `index`; null beyond the ones shown.
    VerticalSlider* extraColourSlider(int index) const;
    QWidget& sliderRow() const { return *row_; }
    ExtrasTabListener& tabListener() const;

    // Moves the slider of extra colour `index` (nothing without one).
    void setExtraColourSlider(int index, double position);
    // The scene's values into the sliders, once after the first frame.
    void loadSceneValues();

    // The top of the speed and extra-colour ranges.
    static int range();

protected:
    void start() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRow();

    LiveScene scene_;
    const std::vector<ExtraColourName> names_;
    QWidget* row_;
    VerticalSlider* speed_ = nullptr;
    std::vector<VerticalSlider*> extraColours_;
};

}  // namespace qr

#pragma once

#include <cstddef>
#include <vector>

#include "ui/kit/PageState.hpp"

namespace qr {

class ExtrasTab;

// Follows the scene's reported speed and extra colours into the sliders,
// except the ones being dragged, and sends what the user drags.
class ExtrasTabListener : public ScreenListener<ExtrasTab> {
public:
    ExtrasTabListener(ExtrasTab& tab, std::size_t extraColourCount);

    void start() override;
    void onScenesChanged();

    void sendSpeed(double position);
    void sendExtraColour(double position, int index);

    bool followSpeed = true;
    // One per extra colour of the device, shown or not.
    std::vector<bool> followExtraColours;
};

}  // namespace qr

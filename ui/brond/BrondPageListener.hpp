#pragma once

#include "ui/kit/ScreenListener.hpp"

namespace qr {

class BrondPage;

// The Brond page's hold on the app state: every scene change and new current
// device rebuilds the page (the panels read the device again), and the
// controller's display and LED status reports are kept for the panels.
class BrondPageListener : public ScreenListener<BrondPage> {
public:
    explicit BrondPageListener(BrondPage& page);

    // Subscribes, then takes the status already reported.
    void start() override;
    // A Brond 3 display status or a Brond 5 status becomes the page's;
    // anything else is passed over.
    void onDeviceStatus();

private:
    void onScenesChanged();
    void onCurrentDevice();
};

}  // namespace qr

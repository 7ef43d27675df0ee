#pragma once

#include "ui/kit/ScreenListener.hpp"

namespace qr {

class SettingsPage;

// Follows the signed-in flag for the settings page; it reads the account's
// own flag rather than the notifier's value.
class SettingsPageListener : public ScreenListener<SettingsPage> {
public:
    using ScreenListener::ScreenListener;

    // Subscribes, then takes the stored choice (when the settings are
    // loaded) and the account's flag.
    void start() override;
    void onCloudSignedIn();
};

}  // namespace qr

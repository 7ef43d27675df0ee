/*
 * Keeps the settings page's remember-passwords and signed-in controls in step with the app
 * services. start subscribes to the cloud signed-in notifier before it seeds the page. Each
 * notification re-reads the cloud agent's loggedIn() and ignores the notifier's own value.
 */
#include "ui/settings/SettingsPageListener.hpp"

#include "core/AppServices.hpp"
#include "ui/settings/SettingsPage.hpp"

namespace qr {

void SettingsPageListener::start() {
    AppServices& services = appServices();
    follow(services.notifiers().cloudSignedIn, &SettingsPageListener::onCloudSignedIn);
    SettingsPage* page = state();
    if (page == nullptr) {
        return;
    }
    // With no settings loaded, the remember-passwords control keeps whatever it showed before.
    if (const AppSettings* settings = services.settings()) {
        page->setRememberPasswords(settings->rememberPasswords());
    }
    page->setCloudSignedIn(services.cloudAgent().loggedIn());
}

void SettingsPageListener::onCloudSignedIn() {
    SettingsPage* page = state();
    if (page == nullptr) {
        return;
    }
    page->setCloudSignedIn(appServices().cloudAgent().loggedIn());
}

}  // namespace qr

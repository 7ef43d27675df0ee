#include "ui/brond/BrondPageListener.hpp"

#include <memory>

#include "core/AppServices.hpp"
#include "ui/brond/BrondPage.hpp"
#include "ui/kit/DeviceTitle.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

BrondPageListener::BrondPageListener(BrondPage& page) : ScreenListener(page) {}

void BrondPageListener::start() {
    AppStateNotifiers& notifiers = appServices().notifiers();
    follow(notifiers.scenesChanged, &BrondPageListener::onScenesChanged);
    follow(notifiers.currentDevice, &BrondPageListener::onCurrentDevice);
    follow(notifiers.lastDeviceStatus, &BrondPageListener::onDeviceStatus);
    onDeviceStatus();
}

void BrondPageListener::onScenesChanged() {
    if (BrondPage* page = state()) {
        // Nothing to copy: the panel reads the device's fields again.
        page->rebuild();
    }
}

void BrondPageListener::onCurrentDevice() {
    if (BrondPage* page = state()) {
        page->setTitle(currentDeviceTitle(appServices().notifiers()));
    }
}

void BrondPageListener::onDeviceStatus() {
    BrondPage* page = state();
    if (page == nullptr) {
        return;
    }
    const RXMessagePtr& message = appServices().notifiers().lastDeviceStatus.value();
    if (message == nullptr) {
        return;
    }
    // The page keeps the report it shows, so it gets a pointer sharing the
    // message's ownership.
    visitRX(
        *message,
        [&](const Brond5StatusRXMessage& brond5) {
            const QColor colour(brond5.red(), brond5.green(), brond5.blue());
            page->setBrond5Status(std::shared_ptr<const Brond5StatusRXMessage>(message, &brond5),
                                  colour);
        },
        [&](const UiStatusV2RXMessage& brond3) {
            page->setBrond3Status(std::shared_ptr<const UiStatusV2RXMessage>(message, &brond3));
        });
}

}  // namespace qr

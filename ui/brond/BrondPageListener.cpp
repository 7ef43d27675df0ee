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
    if (auto brond5 = std::dynamic_pointer_cast<const Brond5StatusRXMessage>(message)) {
        const QColor colour(brond5->red(), brond5->green(), brond5->blue());
        page->setBrond5Status(std::move(brond5), colour);
    } else if (auto brond3 = std::dynamic_pointer_cast<const UiStatusV2RXMessage>(message)) {
        page->setBrond3Status(std::move(brond3));
    }
}

}  // namespace qr

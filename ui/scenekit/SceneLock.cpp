#include "ui/scenekit/SceneLock.hpp"

#include "core/AppServices.hpp"

namespace qr {

bool checkSceneLocked(std::optional<int> priority) {
    if (!priority || *priority <= highestUnlockedPriority) {
        return false;
    }
    appServices().notifiers().popupMessage.emit(PopupMessage{
        {},
        "Locked scene",
        "This scene is locked due to being triggered with a high priority.",
    });
    return true;
}

bool checkSceneLocked(const ZoneScene& scene) {
    return checkSceneLocked(scene.state ? scene.state->priority : std::nullopt);
}

}  // namespace qr

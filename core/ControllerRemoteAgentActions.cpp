// ControllerRemoteAgent's senders: the scene actions and the buttons of the
// Brond panels, as the connected device's messages.

#include "core/ControllerRemoteAgent.hpp"
#include "core/SceneActions.hpp"
#include "device/model/DeviceClasses.hpp"
#include "device/remote/RemoteRequests.hpp"

namespace qr {
namespace {

bool startsFirst(const ZoneScene& scene, const SceneActionOptions& options) {
    if (!options.startIfStopped || !scene.state || !scene.state->playState) {
        return false;
    }
    const SceneState play = *scene.state->playState;
    return play == SceneState::stopped || play == SceneState::stopping;
}

// Hue and saturation always go out as 0, whatever the screen shows.
SceneActionValues valuesOf(const SceneActionOptions& options) {
    SceneActionValues values;
    values.dimmer = options.dimmer;
    values.colour = options.colour;
    values.speed = options.speed;
    values.extraColour = options.extraColour;
    values.hue = 0;
    values.saturation = 0;
    return values;
}

}  // namespace

void ControllerRemoteAgent::sendAction(const ZoneScene& scene, TriggerCommand command,
                                       std::optional<ControlIdentifier> control,
                                       const SceneActionOptions& options) {
    const DevicePtr& target = device();
    if (!target) {
        return;
    }
    const bool start = startsFirst(scene, options);
    const SceneActionValues values = valuesOf(options);

    if (isRemoteDevice()) {
        if (start) {
            for (RemoteRequestPtr& request :
                 buildRemoteRequests(*target, scene, TriggerCommand::sceneOn)) {
                sendRemoteRequest(std::move(request));
            }
        }
        for (RemoteRequestPtr& request : buildRemoteRequests(*target, scene, command, values)) {
            sendRemoteRequest(std::move(request));
        }
        return;
    }

    if (!isLocalController(*target)) {
        return;
    }
    if (start) {
        for (TXMessagePtr& message : target->buildMessages(scene, TriggerCommand::sceneOn)) {
            sendLocalMessage(std::move(message), startKey(control));
        }
    }
    for (TXMessagePtr& message : target->buildMessages(scene, command, values)) {
        sendLocalMessage(std::move(message), actionKey(control));
    }
}

void ControllerRemoteAgent::sendBrond1Button(Brond1SceneButton sceneButton,
                                             Brond1OtherButton otherButton, std::uint8_t value) {
    if (!device()) {
        return;
    }
    sendLocalMessage(std::make_shared<const Brond1ButtonTXMessage>(sceneButton, otherButton, value),
                     std::string(brondButtonKey));
}

void ControllerRemoteAgent::sendBrondButton(ButtonEvent event, std::uint8_t buttonCode,
                                            std::uint16_t value) {
    if (!device()) {
        return;
    }
    sendLocalMessage(std::make_shared<const BrondButtonTXMessage>(buttonCode, event, value),
                     std::string(brondButtonKey));
}

}  // namespace qr

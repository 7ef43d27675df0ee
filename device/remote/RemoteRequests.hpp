#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "device/model/Device.hpp"
#include "device/protocol/TriggerCommand.hpp"
#include "device/remote/ControlEvent.hpp"
#include "device/remote/RemoteMessage.hpp"
#include "device/remote/WebSocketIOMessage.hpp"
#include "device/showmap/SceneRuntimeState.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// A command for the remote agent. Its payload is built afresh by toMessage, so
// a request holds only plain values and is safe to share between threads.
class RemoteRequest : public RemoteMessage {
public:
    ControlEvent event() const { return event_; }
    // The message to emit: the event's wire text and its single argument.
    virtual WebSocketIOMessage toMessage() const = 0;

protected:
    explicit RemoteRequest(ControlEvent event) : event_(event) {}

private:
    ControlEvent event_;
};

using RemoteRequestPtr = std::shared_ptr<const RemoteRequest>;

// A command without argument ("remoteControl::start", "controller::close").
class SimpleRequest final : public RemoteRequest {
public:
    explicit SimpleRequest(ControlEvent event) : RemoteRequest(event) {}
    WebSocketIOMessage toMessage() const override;
};

class ReadZoneMapRequest final : public RemoteRequest {
public:
    explicit ReadZoneMapRequest(bool hardRefresh)
        : RemoteRequest(ControlEvent::remoteControlReadZoneMap), hardRefresh_(hardRefresh) {}
    bool hardRefresh() const { return hardRefresh_; }
    WebSocketIOMessage toMessage() const override;

private:
    bool hardRefresh_;
};

// One of the scene commands: start, stop, pause, resume, reset.
class SceneRequest final : public RemoteRequest {
public:
    SceneRequest(int sceneIndex, ControlEvent event)
        : RemoteRequest(event), sceneIndex_(sceneIndex) {}
    int sceneIndex() const { return sceneIndex_; }
    WebSocketIOMessage toMessage() const override;

private:
    int sceneIndex_;
};

// One level of a scene: dimmer, speed, hue or saturation.
class SceneValueRequest final : public RemoteRequest {
public:
    SceneValueRequest(int sceneIndex, int value, ControlEvent event)
        : RemoteRequest(event), sceneIndex_(sceneIndex), value_(value) {}
    int sceneIndex() const { return sceneIndex_; }
    int value() const { return value_; }
    WebSocketIOMessage toMessage() const override;

private:
    int sceneIndex_;
    int value_;
};

// The red, green and blue levels are 16-bit.
class SetColorRequest final : public RemoteRequest {
public:
    SetColorRequest(int sceneIndex, int red, int green, int blue)
        : RemoteRequest(ControlEvent::remoteControlSetColor),
          sceneIndex_(sceneIndex),
          red_(red),
          green_(green),
          blue_(blue) {}
    int sceneIndex() const { return sceneIndex_; }
    int red() const { return red_; }
    int green() const { return green_; }
    int blue() const { return blue_; }
    WebSocketIOMessage toMessage() const override;

private:
    int sceneIndex_;
    int red_;
    int green_;
    int blue_;
};

class SetExtraColorRequest final : public RemoteRequest {
public:
    SetExtraColorRequest(int sceneIndex, int index, int value)
        : RemoteRequest(ControlEvent::remoteControlSetExtraColor),
          sceneIndex_(sceneIndex),
          index_(index),
          value_(value) {}
    int sceneIndex() const { return sceneIndex_; }
    int index() const { return index_; }
    int value() const { return value_; }
    WebSocketIOMessage toMessage() const override;

private:
    int sceneIndex_;
    int index_;
    int value_;
};

class SetBlackoutRequest final : public RemoteRequest {
public:
    explicit SetBlackoutRequest(bool state)
        : RemoteRequest(ControlEvent::remoteControlSetBlackout), state_(state) {}
    bool state() const { return state_; }
    WebSocketIOMessage toMessage() const override;

private:
    bool state_;
};

// The requests for one scene action on a cloud device: one request, or none
// when the action carries nothing to send (an extra colour without level).
// A list, so that a caller can put a scene start in front. Hue and saturation
// go out as given, 0 when absent.
std::vector<RemoteRequestPtr> buildRemoteRequests(const Device& device, const ZoneScene& scene,
                                                  TriggerCommand command,
                                                  const SceneActionValues& values = {});

}  // namespace qr

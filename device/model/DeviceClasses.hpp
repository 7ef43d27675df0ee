#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/model/Device.hpp"
#include "device/protocol/ProtocolValues.hpp"
#include "device/showmap/SceneRuntimeState.hpp"

namespace qr {

class Talvo7Device final : public UdpController {
public:
    Talvo7Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                 Ipv4Address address, std::optional<Ipv4Address> receivingInterface = std::nullopt);
    Talvo7Device(const Talvo7Device&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::talvo7Device; }

    std::optional<SceneStateUpdate> sceneStateUpdate(const RXMessage& message) override;
    std::optional<SceneRuntimeState> defaultSceneState() const override;
    std::vector<TXMessagePtr> buildMessages(const ZoneScene& scene, TriggerCommand command,
                                            const SceneActionValues& values = {}) override;
};

// What the program has learnt about a Brond 1's physical panel from its LED
// messages and the button presses it sent. Changes as messages arrive.
struct Brond1PanelState {
    std::optional<LedState> ledState;
    std::optional<int> litSceneButton;
    std::optional<int> unmatchedSceneBits;
    std::optional<SceneRuntimeState> lastSceneState;
    std::optional<int> page;
    std::optional<int> rawZone;
    std::optional<int> sliderLevel;
    bool ledsOff = false;
};

// A Brond 1 has no network login: the connect step checks the entered password
// against the one its discovery reply carried. The password never appears in a
// text form, and a device rebuilt from a stored record does not know it.
class Brond1Device final : public UdpController {
public:
    // A devicePassword of none means unknown (not the same as empty).
    Brond1Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                 Ipv4Address address, std::optional<Ipv4Address> receivingInterface = std::nullopt,
                 std::optional<std::string> devicePassword = std::nullopt);
    Brond1Device(const Brond1Device&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::brond1Device; }

    bool isPasswordKnown() const { return devicePassword_.has_value(); }
    // The entered password (the empty text when none) equals the device's
    // exactly; always false while the device's password is unknown.
    bool passwordMatches(std::optional<std::string_view> entered) const;

    const Brond1PanelState& panelState() const { return panel_; }
    Brond1PanelState& panelState() { return panel_; }

    std::optional<SceneStateUpdate> sceneStateUpdate(const RXMessage& message) override;
    std::vector<TXMessagePtr> buildMessages(const ZoneScene& scene, TriggerCommand command,
                                            const SceneActionValues& values = {}) override;
    std::vector<TXMessagePtr> statusRequests(std::span<const Zone> zones) const override;

    // One colour of the panel's colour wheel with the raw levels that select it.
    struct WheelColour {
        std::string_view name;
        Argb colour;
        std::vector<int> values;
    };
    // In wheel order: red, yellow, green, cyan, blue, purple, white, black.
    static const std::vector<WheelColour>& wheelColours();
    // The first wheel colour one of whose values is the level, or none.
    static std::optional<Argb> colourOfValue(int level);
    // The wheel value of the wheel colour nearest to `colour` (alpha ignored);
    // of equally near colours the first in wheel order wins.
    static std::optional<int> nearestColourValue(Argb colour);

    // The select presses that step the wheel LED (dimmer -> speed -> colour ->
    // dimmer) to `target`. Records the target at once, without waiting for the
    // panel to confirm it.
    std::vector<TXMessagePtr> ledModeMessages(LedState target);

    // Shared and never changed: all buttons released, and the select button.
    static const TXMessagePtr& releaseMessage();
    static const TXMessagePtr& selectMessage();

private:
    std::optional<std::string> devicePassword_;
    Brond1PanelState panel_;
};

// The Brond 1 button that selects scene `scene` on page `page` (eight scenes a
// page): noSceneButton for a scene before the page, none for one after it.
std::optional<Brond1SceneButton> sceneButtonForScene(int scene, int page);

class Brond3Device final : public TcpController {
public:
    Brond3Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                 Ipv4Address address, int port,
                 std::optional<Ipv4Address> receivingInterface = std::nullopt);
    Brond3Device(const Brond3Device&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::brond3Device; }

    std::optional<SceneStateUpdate> sceneStateUpdate(const RXMessage& message) override;
    std::optional<SceneRuntimeState> defaultSceneState() const override;
    std::vector<TXMessagePtr> buildMessages(const ZoneScene& scene, TriggerCommand command,
                                            const SceneActionValues& values = {}) override;
    std::vector<TXMessagePtr> statusRequests(std::span<const Zone> zones) const override;
};

class Brond5Device final : public TcpController {
public:
    Brond5Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                 Ipv4Address address, int port,
                 std::optional<Ipv4Address> receivingInterface = std::nullopt);
    Brond5Device(const Brond5Device&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::brond5Device; }

    std::optional<SceneStateUpdate> sceneStateUpdate(const RXMessage& message) override;
    std::optional<SceneRuntimeState> defaultSceneState() const override;
    std::vector<TXMessagePtr> buildMessages(const ZoneScene& scene, TriggerCommand command,
                                            const SceneActionValues& values = {}) override;
    std::vector<TXMessagePtr> statusRequests(std::span<const Zone> zones) const override;
};

class Talvo10Device final : public TcpController {
public:
    Talvo10Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                  Ipv4Address address, int port,
                  std::optional<Ipv4Address> receivingInterface = std::nullopt);
    Talvo10Device(const Talvo10Device&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::talvo10Device; }

    std::optional<SceneStateUpdate> sceneStateUpdate(const RXMessage& message) override;
    std::optional<SceneRuntimeState> defaultSceneState() const override;
    std::vector<TXMessagePtr> buildMessages(const ZoneScene& scene, TriggerCommand command,
                                            const SceneActionValues& values = {}) override;
    std::vector<TXMessagePtr> statusRequests(std::span<const Zone> zones) const override;
};

// The Talvo 11 group when reached on the local network.
class Talvo11Device final : public TcpController {
public:
    Talvo11Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                  Ipv4Address address, int port,
                  std::optional<Ipv4Address> receivingInterface = std::nullopt);
    Talvo11Device(const Talvo11Device&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::talvo11Device; }

    std::optional<SceneStateUpdate> sceneStateUpdate(const RXMessage& message) override;
    std::vector<TXMessagePtr> buildMessages(const ZoneScene& scene, TriggerCommand command,
                                            const SceneActionValues& values = {}) override;
    std::vector<TXMessagePtr> statusRequests(std::span<const Zone> zones) const override;
};

class PommerixDevice final : public SoftwareDevice {
public:
    PommerixDevice(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                   Ipv4Address address, int port,
                   std::optional<Ipv4Address> receivingInterface = std::nullopt);
    PommerixDevice(const PommerixDevice&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::pommerixDevice; }
};

class ZelvaneDevice final : public SoftwareDevice {
public:
    ZelvaneDevice(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                  Ipv4Address address, int port,
                  std::optional<Ipv4Address> receivingInterface = std::nullopt);
    ZelvaneDevice(const ZelvaneDevice&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::zelvaneDevice; }
};

// The Talvo 11 group when reached through the cloud link.
class CloudTalvo11Device final : public CloudController {
public:
    CloudTalvo11Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                       Ipv4Address address, std::string remoteId);
    CloudTalvo11Device(const CloudTalvo11Device&) = default;

    std::unique_ptr<Device> clone() const override;
    DeviceClass deviceClass() const override { return DeviceClass::cloudTalvo11Device; }
};

}  // namespace qr

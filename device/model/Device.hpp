#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/base/EnumClass.hpp"
#include "device/base/Ipv4Address.hpp"
#include "device/model/DeviceType.hpp"
#include "device/model/ExtraColourName.hpp"
#include "device/model/FamilyTraits.hpp"
#include "device/protocol/TXMessage.hpp"
#include "device/protocol/TriggerCommand.hpp"
#include "device/showmap/SceneRuntimeState.hpp"
#include "device/showmap/SceneStateUpdate.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

class RXMessage;

// The one rounding rule of every family conversion: nearest integer, halves
// away from zero, in floating point (so an exact .5 quotient rounds up).
inline long roundToNearest(double value) {
    return std::lround(value);
}

// round(value x multiplier / divisor); the product is formed first so that
// integer inputs stay exact.
inline long scaleRounded(double value, double multiplier, double divisor) {
    return roundToNearest(value * multiplier / divisor);
}

// The values that come with a scene action. Fields a command does not use are
// ignored.
struct SceneActionValues {
    int dimmer = 0;  // percent
    Argb colour = 0x00000000;
    int speed = 0;  // percent
    std::optional<ExtraColourValue> extraColour;
    // Accepted from the screens; no family sends them.
    std::optional<int> hue;
    std::optional<int> saturation;

    // Copies with one value set, for SceneActionValues{}.withDimmer(50).withSpeed(20).
    SceneActionValues withDimmer(int percent) const {
        return with(&SceneActionValues::dimmer, percent);
    }
    SceneActionValues withColour(Argb argb) const { return with(&SceneActionValues::colour, argb); }
    SceneActionValues withSpeed(int percent) const {
        return with(&SceneActionValues::speed, percent);
    }
    SceneActionValues withExtraColour(ExtraColourValue extra) const {
        return with(&SceneActionValues::extraColour, std::optional<ExtraColourValue>(extra));
    }
    SceneActionValues withHue(int value) const {
        return with(&SceneActionValues::hue, std::optional<int>(value));
    }
    SceneActionValues withSaturation(int percent) const {
        return with(&SceneActionValues::saturation, std::optional<int>(percent));
    }

private:
    template <typename Field>
    SceneActionValues with(Field SceneActionValues::*field, Field value) const {
        SceneActionValues copy = *this;
        copy.*field = value;
        return copy;
    }
};

// What the connection engine needs to know about how to talk to a device.
struct EngineProperties {
    // Messages per second of paced sending; below 1 sends unpaced.
    int sendRate = 0;
    bool usesKeepAlive = false;
    bool needsLogin = false;
    bool sendsQuit = false;
    bool requestsNextFileBlock = false;
    std::optional<bool> fileBlockFlag;

    friend bool operator==(const EngineProperties&, const EngineProperties&) = default;
};

// The tops of a scene-control device's dimmer and speed ranges.
struct SceneScales {
    int dimmerScale = 100;
    int speedScale = 100;

    friend bool operator==(const SceneScales&, const SceneScales&) = default;
};

// The concrete device classes. What each class needs (scales, engine
// properties, how it is built) is in its family's record (DeviceFamily).
class DeviceClass : public EnumClass<DeviceClass> {
public:
    enum Value : int {
        talvo7Device,
        brond1Device,
        brond3Device,
        brond5Device,
        talvo10Device,
        talvo11Device,
        pommerixDevice,
        zelvaneDevice,
        cloudTalvo11Device,
    };
    QR_ENUM_VALUE_MEMBERS(DeviceClass)

    static constexpr std::string_view typeName = "DeviceClass";
    static constexpr std::array<std::string_view, 9> valueNames{
        "talvo7Device",  "brond1Device",   "brond3Device",  "brond5Device",      "talvo10Device",
        "talvo11Device", "pommerixDevice", "zelvaneDevice", "cloudTalvo11Device"};
};

struct DeviceClassRecord;

// The program's record of one controller or lighting-software instance.
// Every field is fixed at construction (only the Brond 1 panel state changes).
// Devices cross between the main side and the background worker as copies made
// by clone(), never as shared objects.
class Device {
public:
    virtual ~Device() = default;
    Device& operator=(const Device&) = delete;

    // A deep copy of the same class.
    virtual std::unique_ptr<Device> clone() const = 0;
    virtual DeviceClass deviceClass() const = 0;

    DeviceType type() const { return type_; }
    DeviceIdentifier identifier() const { return type_.identifier(); }
    const std::string& name() const { return name_; }
    std::int64_t serial() const { return serial_; }
    int firmwareVersion() const { return firmwareVersion_; }
    Ipv4Address address() const { return address_; }
    // The local interface address on which the device's discovery reply arrived.
    const std::optional<Ipv4Address>& receivingInterface() const { return receivingInterface_; }
    const std::vector<ExtraColourName>& extraColourNames() const {
        return ExtraColourName::forType(type_);
    }

    bool isController() const { return type_.belongsTo(DeviceSet::controllers); }
    // Reached through the cloud link (a CloudDevice), not on the local network.
    virtual bool isCloudDevice() const { return false; }
    // The rules of the device's family.
    const FamilyTraits& family() const { return FamilyTraits::of(identifier()); }
    // None for devices without scene control.
    std::optional<SceneScales> scales() const;

    int sendRate() const { return engine().sendRate; }
    bool usesKeepAlive() const { return engine().usesKeepAlive; }
    bool needsLogin() const { return engine().needsLogin; }
    bool sendsQuit() const { return engine().sendsQuit; }
    bool requestsNextFileBlock() const { return engine().requestsNextFileBlock; }
    std::optional<bool> fileBlockFlag() const { return engine().fileBlockFlag; }

    // "name @ address"; TCP devices add ":port".
    virtual std::string displayName() const;
    // The form used in log lines: "brond1A : 10.0.0.2 --> Desk @ 10.0.0.9".
    std::string text() const;

    // What a received message says about the device's scenes, in percent and
    // ARGB terms; none when the family does not report state with it. Not
    // const: a Brond 1 pieces its state together from several messages.
    virtual std::optional<SceneStateUpdate> sceneStateUpdate(const RXMessage& message);
    // The family's state for a scene that reports nothing; none for families
    // without one. A fresh copy on every call.
    virtual std::optional<SceneRuntimeState> defaultSceneState() const;
    // The messages, in sending order, that carry out one scene action; empty
    // when the family has nothing for it. The messages carry no identifier:
    // the worker encodes them with the connected device's. Not const: the
    // Brond 1 button emulation tracks its wheel LED.
    virtual std::vector<TXMessagePtr> buildMessages(const ZoneScene& scene, TriggerCommand command,
                                                    const SceneActionValues& values = {});
    // The requests that make the device report the state of these zones' scenes.
    virtual std::vector<TXMessagePtr> statusRequests(std::span<const Zone> zones) const;

protected:
    Device(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
           Ipv4Address address, std::optional<Ipv4Address> receivingInterface);
    Device(const Device&) = default;

    // The type, or std::invalid_argument when a device of this type is not
    // built as `expected`.
    static DeviceType checkedType(DeviceType type, DeviceClass expected);
    SceneScales sceneScales() const { return scales().value_or(SceneScales{}); }

private:
    // The entry of the device's class in its family's record.
    const DeviceClassRecord& classRecord() const;
    const EngineProperties& engine() const;

    DeviceType type_;
    std::string name_;
    std::int64_t serial_;
    int firmwareVersion_;
    Ipv4Address address_;
    std::optional<Ipv4Address> receivingInterface_;
};

// How the main side holds devices in its lists.
using DevicePtr = std::shared_ptr<Device>;

// Reached by single datagrams to its address.
class UdpDevice : public Device {
public:
    static constexpr int udpPort = 2430;

protected:
    using Device::Device;
    UdpDevice(const UdpDevice&) = default;
};

class UdpController : public UdpDevice {
public:
    int dimmerScale() const { return sceneScales().dimmerScale; }
    int speedScale() const { return sceneScales().speedScale; }

protected:
    using UdpDevice::UdpDevice;
    UdpController(const UdpController&) = default;
};

// Reached over a TCP connection to its address and port.
class TcpDevice : public Device {
public:
    int port() const { return port_; }
    std::string displayName() const override;

protected:
    // Fails with std::invalid_argument when the port is outside 1 to 65535.
    TcpDevice(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
              Ipv4Address address, int port, std::optional<Ipv4Address> receivingInterface);
    TcpDevice(const TcpDevice&) = default;

private:
    int port_;
};

class TcpController : public TcpDevice {
public:
    int dimmerScale() const { return sceneScales().dimmerScale; }
    int speedScale() const { return sceneScales().speedScale; }

    static constexpr std::uint16_t noLevel = 0xFFFF;

    // A raw level of range 0..max as a dimmer in the device's own range
    // (0..dimmerScale); none for the no-value marker 0xFFFF.
    std::optional<int> dimmerFromLevel(std::uint16_t raw, int max) const;
    // A dimmer in the device's own range (0..dimmerScale) as a raw level of
    // range 0..max.
    long levelFromDimmer(int dimmer, int max) const;

protected:
    using TcpDevice::TcpDevice;
    TcpController(const TcpController&) = default;
};

// The lighting software products.
class SoftwareDevice : public TcpDevice {
protected:
    using TcpDevice::TcpDevice;
    SoftwareDevice(const SoftwareDevice&) = default;
};

// A device the program talks to over the local network with scene control:
// the UDP and TCP controller classes. Software products and cloud devices are
// not.
bool isLocalController(const Device& device);

// Reached through the cloud link, by the cloud's identifier of the device.
class CloudDevice : public Device {
public:
    const std::string& remoteId() const { return remoteId_; }
    bool isCloudDevice() const final { return true; }

protected:
    // Fails with std::invalid_argument when the remote id is empty: the cloud
    // link could not address the device.
    CloudDevice(DeviceType type, std::string name, std::int64_t serial, int firmwareVersion,
                Ipv4Address address, std::string remoteId);
    CloudDevice(const CloudDevice&) = default;

private:
    std::string remoteId_;
};

class CloudController : public CloudDevice {
public:
    int dimmerScale() const { return sceneScales().dimmerScale; }
    int speedScale() const { return sceneScales().speedScale; }

protected:
    using CloudDevice::CloudDevice;
    CloudController(const CloudController&) = default;
};

}  // namespace qr

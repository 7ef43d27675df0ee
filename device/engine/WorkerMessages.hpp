#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/base/EnumClass.hpp"
#include "device/base/Ipv4Address.hpp"
#include "device/model/Device.hpp"
#include "device/protocol/Bytes.hpp"
#include "device/protocol/ProtocolValues.hpp"
#include "device/protocol/RXMessages.hpp"
#include "device/protocol/TXMessage.hpp"

namespace qr {

class RemoteRequest;
class RemoteEvent;

// The state of the connection engine; its flags decide which requests of the
// main side the worker honours.
class ProcessorState : public EnumClass<ProcessorState> {
public:
    enum Value : int { disconnected, probing, connecting, connected, shutdown };
    QR_ENUM_VALUE_MEMBERS(ProcessorState)

    static constexpr std::string_view typeName = "ProcessorState";
    static constexpr std::array<std::string_view, 5> valueNames{
        "disconnected", "probing", "connecting", "connected", "shutdown"};

    bool canStartPolling() const { return *this != shutdown; }
    bool canProbe() const { return *this == disconnected; }
    bool canConnect() const { return *this == disconnected || *this == connected; }
    bool canDisconnect() const { return *this != disconnected && *this != shutdown; }
};

// The worker's reports to the main side.
class Event : public EnumClass<Event> {
public:
    enum Value : int {
        startup,
        pollingStarted,
        pollingFinished,
        probingStarted,
        probingFinished,
        probedDevice,
        deviceConnecting,
        deviceConnected,
        deviceDisconnected,
        error,
        errorTimeout,
        responseStatusUnknownError,
        responseStatusNoError,
        responseStatusSystemPermissionDenied,
        responseStatusSystemOutOfMemory,
        responseStatusIncorrectUsage,
        responseStatusCommunicationError,
        responseStatusOperationNotPermitted,
        responseStatusInvalidLoginPassword,
        responseStatusDeviceInternalError,
        shutdown,
    };
    QR_ENUM_VALUE_MEMBERS(Event)

    static constexpr std::string_view typeName = "Event";
    static constexpr std::array<std::string_view, 21> valueNames{
        "startup",
        "pollingStarted",
        "pollingFinished",
        "probingStarted",
        "probingFinished",
        "probedDevice",
        "deviceConnecting",
        "deviceConnected",
        "deviceDisconnected",
        "error",
        "errorTimeout",
        "responseStatusUnknownError",
        "responseStatusNoError",
        "responseStatusSystemPermissionDenied",
        "responseStatusSystemOutOfMemory",
        "responseStatusIncorrectUsage",
        "responseStatusCommunicationError",
        "responseStatusOperationNotPermitted",
        "responseStatusInvalidLoginPassword",
        "responseStatusDeviceInternalError",
        "shutdown",
    };

    int index() const { return ordinal(); }
    // The login status this event reports, for the responseStatus values.
    std::optional<ResponseStatus> responseStatus() const;

    // The first event reporting `status`; responseStatusUnknownError when none does.
    static Event fromResponseStatus(ResponseStatus status);
};

class DisconnectWorkerMessage;
class LoadShowMapWorkerMessage;
class ConnectRemoteWorkerMessage;
class ConnectLocalWorkerMessage;
class ProbeWorkerMessage;
class RemoteRequestWorkerMessage;
class TXWorkerMessage;
class StartPollingWorkerMessage;
class SelectDeviceSetWorkerMessage;

class PortWorkerMessage;
class EventWorkerMessage;
class RXWorkerMessage;
class RemoteEventWorkerMessage;
class DeviceListWorkerMessage;
class FileWorkerMessage;
class NetworkInterfacesWorkerMessage;

// The worker's end of the link: one operation for each request the main side
// can make. A new request does not compile until the worker handles it.
class ToWorkerMessageVisitor {
public:
    virtual ~ToWorkerMessageVisitor() = default;
    virtual void visit(const DisconnectWorkerMessage& message) = 0;
    virtual void visit(const LoadShowMapWorkerMessage& message) = 0;
    virtual void visit(const ConnectRemoteWorkerMessage& message) = 0;
    virtual void visit(const ConnectLocalWorkerMessage& message) = 0;
    virtual void visit(const ProbeWorkerMessage& message) = 0;
    virtual void visit(const RemoteRequestWorkerMessage& message) = 0;
    virtual void visit(const TXWorkerMessage& message) = 0;
    virtual void visit(const StartPollingWorkerMessage& message) = 0;
    virtual void visit(const SelectDeviceSetWorkerMessage& message) = 0;
};

// The main side's end of the link: one operation for each report of the
// worker. A new report does not compile until the main side handles it.
class FromWorkerMessageVisitor {
public:
    virtual ~FromWorkerMessageVisitor() = default;
    virtual void visit(const PortWorkerMessage& message) = 0;
    virtual void visit(const EventWorkerMessage& message) = 0;
    virtual void visit(const RXWorkerMessage& message) = 0;
    virtual void visit(const RemoteEventWorkerMessage& message) = 0;
    virtual void visit(const DeviceListWorkerMessage& message) = 0;
    virtual void visit(const FileWorkerMessage& message) = 0;
    virtual void visit(const NetworkInterfacesWorkerMessage& message) = 0;
};

// What a port carries. The link's own messages take one of the two directions
// below; the receiving side hands its visitor only to messages of its own
// direction and passes over the rest.
class WorkerMessage {
public:
    virtual ~WorkerMessage() = default;
    // Class name and non-secret fields: never a password or token.
    virtual std::string text() const = 0;
};

// A request of the main side to the worker.
class ToWorkerMessage : public WorkerMessage {
public:
    virtual void accept(ToWorkerMessageVisitor& visitor) const = 0;
};

// A report of the worker to the main side.
class FromWorkerMessage : public WorkerMessage {
public:
    virtual void accept(FromWorkerMessageVisitor& visitor) const = 0;
};

using WorkerMessagePtr = std::shared_ptr<const WorkerMessage>;
using DeviceCopy = std::shared_ptr<const Device>;

// Devices cross as deep copies, so no object is ever shared between the two sides.
DeviceCopy copyForTransfer(const Device& device);

// ---- Messages from the main side to the worker ----

// `linkLost`: the main side gave the link up for lost (no network is left),
// so it is reset rather than closed: a quit and whatever is still unsent
// would otherwise reach the controller whenever the network came back.
class DisconnectWorkerMessage final : public ToWorkerMessage {
public:
    explicit DisconnectWorkerMessage(bool linkLostIn = false) : linkLost(linkLostIn) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override {
        return linkLost ? "DisconnectWorkerMessage(link lost)" : "DisconnectWorkerMessage";
    }
    const bool linkLost;
};

class LoadShowMapWorkerMessage final : public ToWorkerMessage {
public:
    explicit LoadShowMapWorkerMessage(std::string pathIn) : path(std::move(pathIn)) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override { return "LoadShowMapWorkerMessage(" + path + ")"; }
    const std::string path;
};

class ConnectRemoteWorkerMessage final : public ToWorkerMessage {
public:
    ConnectRemoteWorkerMessage(const Device& deviceIn, std::string urlIn, std::string pathIn,
                               std::string tokenIn)
        : device(copyForTransfer(deviceIn)),
          url(std::move(urlIn)),
          path(std::move(pathIn)),
          token(std::move(tokenIn)) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const DeviceCopy device;
    const std::string url;
    const std::string path;
    const std::string token;
};

class ConnectLocalWorkerMessage final : public ToWorkerMessage {
public:
    ConnectLocalWorkerMessage(const Device& deviceIn, std::optional<std::string> passwordIn)
        : device(copyForTransfer(deviceIn)), password(std::move(passwordIn)) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const DeviceCopy device;
    const std::optional<std::string> password;
};

class ProbeWorkerMessage final : public ToWorkerMessage {
public:
    ProbeWorkerMessage(Ipv4Address addressIn, std::vector<std::uint16_t> portsIn)
        : address(addressIn), ports(std::move(portsIn)) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const Ipv4Address address;
    const std::vector<std::uint16_t> ports;
};

class RemoteRequestWorkerMessage final : public ToWorkerMessage {
public:
    explicit RemoteRequestWorkerMessage(std::shared_ptr<const RemoteRequest> requestIn)
        : request(std::move(requestIn)) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override { return "RemoteRequestWorkerMessage"; }
    const std::shared_ptr<const RemoteRequest> request;
};

// How a TX message waits for a paced device: commands, what the user does, go
// before the status requests, which only ask the device to report its state.
class TXPriority : public EnumClass<TXPriority> {
public:
    enum Value : int { command, statusRequest };
    QR_ENUM_VALUE_MEMBERS(TXPriority)

    static constexpr std::string_view typeName = "TXPriority";
    static constexpr std::array<std::string_view, 2> valueNames{"command", "statusRequest"};
};

class TXWorkerMessage final : public ToWorkerMessage {
public:
    explicit TXWorkerMessage(TXMessagePtr messageIn,
                             std::optional<std::string> keyIn = std::nullopt,
                             TXPriority priorityIn = TXPriority::command)
        : key(std::move(keyIn)), message(std::move(messageIn)), priority(priorityIn) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const std::optional<std::string> key;
    const TXMessagePtr message;
    const TXPriority priority;
};

class StartPollingWorkerMessage final : public ToWorkerMessage {
public:
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override { return "StartPollingWorkerMessage"; }
};

class SelectDeviceSetWorkerMessage final : public ToWorkerMessage {
public:
    SelectDeviceSetWorkerMessage(DeviceSet deviceSetIn, bool selectedIn)
        : deviceSet(deviceSetIn), selected(selectedIn) {}
    void accept(ToWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const DeviceSet deviceSet;
    const bool selected;
};

// ---- Messages from the worker to the main side ----

class EventWorkerMessage final : public FromWorkerMessage {
public:
    explicit EventWorkerMessage(Event eventIn, const Device* deviceIn = nullptr,
                                std::optional<std::string> messageIn = std::nullopt,
                                std::optional<std::string> errorIn = std::nullopt)
        : event(eventIn),
          device(deviceIn ? copyForTransfer(*deviceIn) : nullptr),
          message(std::move(messageIn)),
          error(std::move(errorIn)) {}
    void accept(FromWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const Event event;
    const DeviceCopy device;
    const std::optional<std::string> message;
    // The text form of the error object, when there was one.
    const std::optional<std::string> error;
};

class RXWorkerMessage final : public FromWorkerMessage {
public:
    explicit RXWorkerMessage(RXMessagePtr messageIn,
                             std::optional<Ipv4Address> interfaceAddressIn = std::nullopt,
                             std::optional<Ipv4Address> senderAddressIn = std::nullopt)
        : message(std::move(messageIn)),
          interfaceAddress(interfaceAddressIn),
          senderAddress(senderAddressIn) {}
    void accept(FromWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override { return "RXWorkerMessage"; }
    const RXMessagePtr message;
    const std::optional<Ipv4Address> interfaceAddress;
    const std::optional<Ipv4Address> senderAddress;
};

class RemoteEventWorkerMessage final : public FromWorkerMessage {
public:
    explicit RemoteEventWorkerMessage(std::shared_ptr<const RemoteEvent> eventIn)
        : event(std::move(eventIn)) {}
    void accept(FromWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override { return "RemoteEventWorkerMessage"; }
    const std::shared_ptr<const RemoteEvent> event;
};

class DeviceListWorkerMessage final : public FromWorkerMessage {
public:
    DeviceListWorkerMessage(const std::vector<const Device*>& devicesIn, const Device* newDeviceIn);
    void accept(FromWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const std::vector<DeviceCopy> devices;
    const DeviceCopy newDevice;
};

// A whole file read from the device; or, made by `failed`, word that its
// download was given up (too large, or a broken block) and no bytes follow.
class FileWorkerMessage final : public FromWorkerMessage {
public:
    FileWorkerMessage(std::string pathIn, Bytes bytesIn)
        : path(std::move(pathIn)), bytes(std::move(bytesIn)), complete(true) {}
    static std::shared_ptr<FileWorkerMessage> failed(std::string path) {
        return std::shared_ptr<FileWorkerMessage>(new FileWorkerMessage(std::move(path)));
    }
    void accept(FromWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const std::string path;
    const Bytes bytes;
    const bool complete;

private:
    explicit FileWorkerMessage(std::string pathIn) : path(std::move(pathIn)), complete(false) {}
};

class NetworkInterfacesWorkerMessage final : public FromWorkerMessage {
public:
    explicit NetworkInterfacesWorkerMessage(std::vector<Ipv4Address> addressesIn)
        : addresses(std::move(addressesIn)) {}
    void accept(FromWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override;
    const std::vector<Ipv4Address> addresses;
};

}  // namespace qr

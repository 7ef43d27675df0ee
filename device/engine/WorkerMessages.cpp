/*
 * Builds the text forms of the worker messages, the deep device copies they carry, and the mapping
 * between `Event`'s responseStatus values and `ResponseStatus`. Each copy comes from
 * `Device::clone` held as a shared pointer to const, so every message owns its own device. Text
 * forms name the class and public fields. The connect messages leave out the token, and show only
 * whether a password was given.
 */
#include "device/engine/WorkerMessages.hpp"

namespace qr {
namespace {

// Clones each device in input order; the result has one copy per input pointer.
std::vector<DeviceCopy> copyAll(const std::vector<const Device*>& devices) {
    std::vector<DeviceCopy> out;
    out.reserve(devices.size());
    for (const Device* device : devices) {
        out.push_back(copyForTransfer(*device));
    }
    return out;
}

std::string deviceText(const DeviceCopy& device) {
    // Prints "none" when there is no device, e.g. a device list with no new device.
    return device ? device->text() : "none";
}

}  // namespace

// Maps by offset from the first responseStatus event. For example, responseStatusNoError is
// ordinal 12 and responseStatusUnknownError is 11, giving `ResponseStatus` value 1. This holds
// only while `ResponseStatus` lists its values in the same order as these events.
std::optional<ResponseStatus> Event::responseStatus() const {
    const int first = responseStatusUnknownError;
    const int last = responseStatusDeviceInternalError;
    if (ordinal() < first || ordinal() > last) {
        return std::nullopt;
    }
    return ResponseStatus(static_cast<ResponseStatus::Value>(ordinal() - first));
}

Event Event::fromResponseStatus(ResponseStatus status) {
    // Any status that no event maps to falls back to responseStatusUnknownError.
    return findFirst([status](const Event& event) { return event.responseStatus() == status; })
        .value_or(responseStatusUnknownError);
}

DeviceCopy copyForTransfer(const Device& device) {
    return DeviceCopy(device.clone());
}

std::string ConnectRemoteWorkerMessage::text() const {
    // The token is never printed.
    return "ConnectRemoteWorkerMessage(" + device->text() + ", " + url + ", " + path + ")";
}

std::string ConnectLocalWorkerMessage::text() const {
    // Only the presence of a password is printed.
    return "ConnectLocalWorkerMessage(" + device->text() +
           (password ? ", with password)" : ", without password)");
}

std::string ProbeWorkerMessage::text() const {
    std::string out = "ProbeWorkerMessage(" + address.toString();
    for (std::uint16_t port : ports) {
        out += ", " + std::to_string(port);
    }
    return out + ")";
}

std::string TXWorkerMessage::text() const {
    // The key appears only when set, and the priority only when it is not `command`.
    return "TXWorkerMessage(" + message->text() + (key ? ", " + *key : std::string()) +
           (priority == TXPriority::command ? std::string() : ", " + priority.text()) + ")";
}

std::string SelectDeviceSetWorkerMessage::text() const {
    return "SelectDeviceSetWorkerMessage(" + deviceSet.text() + ", " +
           (selected ? "true" : "false") + ")";
}

std::string EventWorkerMessage::text() const {
    std::string out = "EventWorkerMessage(" + event.text();
    if (device) {
        out += ", " + device->text();
    }
    if (message) {
        out += ", " + *message;
    }
    if (error) {
        out += ", " + *error;
    }
    return out + ")";
}

// `newDevice` stays null when no new device is passed.
DeviceListWorkerMessage::DeviceListWorkerMessage(const std::vector<const Device*>& devicesIn,
                                                 const Device* newDeviceIn)
    : devices(copyAll(devicesIn)),
      newDevice(newDeviceIn ? copyForTransfer(*newDeviceIn) : nullptr) {}

std::string DeviceListWorkerMessage::text() const {
    return "DeviceListWorkerMessage(" + std::to_string(devices.size()) + " devices, new " +
           deviceText(newDevice) + ")";
}

std::string FileWorkerMessage::text() const {
    // A failed download has no bytes, so no count is printed.
    if (!complete) {
        return "FileWorkerMessage(" + path + ", failed)";
    }
    return "FileWorkerMessage(" + path + ", " + std::to_string(bytes.size()) + " bytes)";
}

std::string NetworkInterfacesWorkerMessage::text() const {
    std::string out = "NetworkInterfacesWorkerMessage(";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // A comma goes before every address but the first; an empty list gives
        // "NetworkInterfacesWorkerMessage()".
        out += (i ? ", " : "") + addresses[i].toString();
    }
    return out + ")";
}

}  // namespace qr

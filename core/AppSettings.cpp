/*
 * Stores the program's settings over Preferences and a SecretStore: manual devices, the previously
 * connected device, the remember-passwords switch, the last tab index and per-device passwords.
 * Manual devices sit under a serial index list, plus one record of texts per serial; the previous
 * device is a single eight-text record. The parsing helpers throw Errors of kind FormatException,
 * and each loader catches these, logs them and skips the record instead of failing.
 */
#include "core/AppSettings.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "core/SecureStorage.hpp"
#include "device/base/Ipv4Address.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/protocol/DeviceIdentifier.hpp"

namespace qr {
namespace {

// Stands for an absent port or remote id in the previous-device record.
constexpr std::string_view nullText = "null";
// Manual record texts: identifier, name, address, port.
constexpr std::size_t manualRecordSize = 4;
// Previous-device record texts: identifier, name, address, port, serial, firmware version, remote
// flag, remote id.
constexpr std::size_t previousRecordSize = 8;

Error formatError(std::string message) {
    return Error("FormatException", std::move(message));
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A whole decimal number (an optional '-' and digits) within T's range.
template <typename T>
T parseDecimal(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+' or spaces and reports values beyond T's range, so "12a",
    // "+5" and an out-of-range text all throw, while "-7" parses.
    const auto [last, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || last != end) {
        throw formatError("not a decimal number: " + quoted(text));
    }
    return value;
}

Ipv4Address parseAddress(std::string_view text) {
    const std::optional<Ipv4Address> address = Ipv4Address::parse(text);
    if (!address) {
        throw formatError("not an IPv4 address: " + quoted(text));
    }
    return *address;
}

DeviceIdentifier parseIdentifier(std::string_view text) {
    const std::optional<DeviceIdentifier> identifier = DeviceIdentifier::fromText(text);
    if (!identifier) {
        throw formatError("unknown device identifier " + quoted(text));
    }
    return *identifier;
}

void checkSize(const std::vector<std::string>& record, std::size_t expected) {
    if (record.size() != expected) {
        throw formatError(std::to_string(record.size()) + " texts instead of " +
                          std::to_string(expected));
    }
}

// The manual device stored under one serial of the index, from its record;
// none after an error line when the record is missing or unreadable, or
// after DeviceCreator's line when it cannot build the device.
std::unique_ptr<Device> loadManualDevice(const std::string& serialText,
                                         const std::optional<std::vector<std::string>>& record) {
    try {
        if (!record) {
            throw formatError("no record");
        }
        checkSize(*record, manualRecordSize);
        const DeviceIdentifier identifier = parseIdentifier((*record)[0]);
        const auto serial = parseDecimal<std::int64_t>(serialText);
        const Ipv4Address address = parseAddress((*record)[2]);
        const int port = parseDecimal<int>((*record)[3]);
        // The serial comes from the index text, not the record, and the firmware version is 0
        // because the record holds none.
        return DeviceCreator::createDevice(identifier, 0, (*record)[1], serial, address,
                                           {.port = port});
    } catch (const Error& error) {
        // Only qr::Error is caught here, and the serial text names the skipped device in the log.
        logError(AppSettings::tag, "Skipping stored manual device " + serialText, error);
        return nullptr;
    }
}

}  // namespace

PreviousDeviceTexts previousDeviceTexts(const Device& device) {
    // A port is kept only for a TcpDevice, and a remote id only for a CloudDevice; any other
    // device gets remote "false".
    const auto* tcp = dynamic_cast<const TcpDevice*>(&device);
    const auto* cloud = dynamic_cast<const CloudDevice*>(&device);
    return PreviousDeviceTexts{
        .identifier = std::string(device.identifier().wireText()),
        .name = device.name(),
        .address = device.address().toString(),
        .port = tcp ? std::optional(std::to_string(tcp->port())) : std::nullopt,
        .serial = std::to_string(device.serial()),
        .firmwareVersion = std::to_string(device.firmwareVersion()),
        .remote = cloud ? "true" : "false",
        .remoteId = cloud ? std::optional(cloud->remoteId()) : std::nullopt,
    };
}

ManualDeviceTexts manualDeviceTexts(const Device& device, int port) {
    return ManualDeviceTexts{
        .address = device.address().toString(),
        .name = device.name(),
        .port = port,
        .serial = device.serial(),
        .identifier = std::string(device.identifier().wireText()),
    };
}

AppSettings::AppSettings(Preferences preferences, std::shared_ptr<SecretStore> secrets,
                         bool rememberPasswords)
    : rememberPasswords_(rememberPasswords),
      secureStorage_(secrets ? std::move(secrets) : std::make_shared<SecureStorage>()),
      preferences_(std::move(preferences)) {}

std::unique_ptr<AppSettings> AppSettings::load(Preferences preferences,
                                               std::shared_ptr<SecretStore> secrets) {
    // Passwords are remembered when the preference was never written.
    const bool remember = preferences.readBool(rememberPasswordsKey).value_or(true);
    return std::unique_ptr<AppSettings>(
        new AppSettings(std::move(preferences), std::move(secrets), remember));
}

bool AppSettings::setRememberPasswords(bool remember) {
    const bool written = preferences_.writeBool(rememberPasswordsKey, remember);
    // The in-memory switch follows the request even when the write fails; the return value reports
    // only the write.
    rememberPasswords_ = remember;
    return written;
}

bool AppSettings::addManualDevice(std::string_view address, std::string_view name, int port,
                                  std::int64_t serial, std::string_view identifierText) {
    std::string serialText = std::to_string(serial);
    std::vector<Preferences::ListChange> changes;
    std::optional<std::vector<std::string>> serials =
        preferences_.readStringList(manualDeviceSerialsKey);
    // With no index, one is created holding this serial. A present index without it gets the
    // serial appended. An index that already lists it is left unwritten; for example, ["10"] plus
    // serial 20 becomes ["10", "20"].
    if (!serials) {
        changes.emplace_back(manualDeviceSerialsKey, std::vector<std::string>{serialText});
    } else if (std::find(serials->begin(), serials->end(), serialText) == serials->end()) {
        serials->push_back(serialText);
        changes.emplace_back(manualDeviceSerialsKey, std::move(serials));
    }
    // One write of the file for both: with many devices stored, each write
    // is a rewrite of all of them.
    changes.emplace_back(std::move(serialText),
                         std::vector<std::string>{std::string(identifierText), std::string(name),
                                                  std::string(address), std::to_string(port)});
    // The record is written either way, so adding a listed serial again replaces its record.
    return preferences_.writeStringLists(changes);
}

bool AppSettings::addManualDevice(const ManualDeviceTexts& device) {
    return addManualDevice(device.address, device.name, device.port, device.serial,
                           device.identifier);
}

bool AppSettings::removeManualDevice(std::int64_t serial) {
    std::string serialText = std::to_string(serial);
    std::optional<std::vector<std::string>> serials =
        preferences_.readStringList(manualDeviceSerialsKey);
    std::vector<Preferences::ListChange> changes;
    if (serials) {
        std::erase(*serials, serialText);
        changes.emplace_back(manualDeviceSerialsKey, std::move(serials));
    }
    // The record's key is written with no list whether or not the index held the serial.
    changes.emplace_back(std::move(serialText), std::nullopt);
    return preferences_.writeStringLists(changes);
}

std::vector<DevicePtr> AppSettings::loadManualDevices() const {
    std::vector<DevicePtr> devices;
    const std::optional<std::vector<std::string>> serials =
        preferences_.readStringList(manualDeviceSerialsKey);
    if (!serials) {
        return devices;
    }
    const std::vector<std::optional<std::vector<std::string>>> records =
        preferences_.readStringLists(*serials);
    devices.reserve(serials->size());
    for (std::size_t i = 0; i < serials->size(); ++i) {
        if (std::unique_ptr<Device> device = loadManualDevice((*serials)[i], records[i])) {
            devices.push_back(std::move(device));
        }
    }
    return devices;
}

bool AppSettings::savePreviousConnectedDevice(const PreviousDeviceTexts& device) {
    const auto orNull = [](const std::optional<std::string>& text) {
        return text ? *text : std::string(nullText);
    };
    // Absent port and remote id are written as "null", keeping all eight positions that
    // loadPreviousConnectedDevice reads.
    return preferences_.writeStringList(
        previousConnectedDeviceKey,
        {device.identifier, device.name, device.address, orNull(device.port), device.serial,
         device.firmwareVersion, device.remote, orNull(device.remoteId)});
}

std::unique_ptr<Device> AppSettings::loadPreviousConnectedDevice() const {
    const std::optional<std::vector<std::string>> record =
        preferences_.readStringList(previousConnectedDeviceKey);
    if (!record) {
        return nullptr;
    }
    try {
        checkSize(*record, previousRecordSize);
        const std::vector<std::string>& texts = *record;
        const DeviceIdentifier identifier = parseIdentifier(texts[0]);
        const auto firmwareVersion = parseDecimal<int>(texts[5]);
        const auto serial = parseDecimal<std::int64_t>(texts[4]);
        const Ipv4Address address = parseAddress(texts[2]);
        DeviceCreationOptions options;
        // A stored "null" leaves the port, and below the remote id, unset in the options.
        if (texts[3] != nullText) {
            options.port = parseDecimal<int>(texts[3]);
        }
        // Only "false" is false: the record's writer stores "true" or "false".
        options.remote = texts[6] != "false";
        if (texts[7] != nullText) {
            options.remoteId = texts[7];
        }
        return DeviceCreator::createDevice(identifier, firmwareVersion, texts[1], serial, address,
                                           std::move(options));
    } catch (const Error& error) {
        logError(tag, "Unable to load the previously connected device", error);
        return nullptr;
    }
}

bool AppSettings::removePreference(std::string_view key) {
    return preferences_.remove(key);
}

void AppSettings::savePassword(std::int64_t serial, const std::string& password,
                               SecretStore::DoneCallback done) {
    // Passwords are keyed by the serial's decimal text in the secret store, and the callback is
    // passed on to the store.
    secureStorage_->write(std::to_string(serial), password, std::move(done));
}

void AppSettings::loadPassword(std::int64_t serial, SecretStore::ReadCallback done) {
    secureStorage_->read(std::to_string(serial), std::move(done));
}

std::optional<int> AppSettings::loadPreviousTabIndex() const {
    const std::optional<std::string> text = readPreviousTabIndex();
    if (!text) {
        return std::nullopt;
    }
    try {
        return parseDecimal<int>(*text);
    } catch (const Error& error) {
        logError(tag, "Unable to read " + std::string(previousTabIndexKey), error);
        return std::nullopt;
    }
}

bool AppSettings::savePreviousTabIndex(int index) {
    // Stored as decimal text, which loadPreviousTabIndex parses back with parseDecimal.
    return preferences_.writeString(previousTabIndexKey, std::to_string(index));
}

std::optional<bool> AppSettings::readBoolPreference(std::string_view key) const {
    return preferences_.readBool(key);
}

std::optional<std::vector<std::string>> AppSettings::readStringListPreference(
    std::string_view key) const {
    return preferences_.readStringList(key);
}

std::optional<std::string> AppSettings::readPreviousTabIndex() const {
    return preferences_.readString(previousTabIndexKey);
}

bool AppSettings::writeStringListPreference(std::string_view key,
                                            const std::vector<std::string>& values) {
    return preferences_.writeStringList(key, values);
}

}  // namespace qr

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Preferences.hpp"
#include "core/SecretStore.hpp"
#include "device/model/Device.hpp"

namespace qr {

// The eight texts of the "previousConnectedDevice" record, as the shell takes
// them from the connected device.
struct PreviousDeviceTexts {
    std::string identifier;  // DeviceIdentifier wire text, "Talvo11A"
    std::string name;
    std::string address;                  // dotted IPv4
    std::optional<std::string> port;      // decimal; none for a device without TCP
    std::string serial;                   // decimal
    std::string firmwareVersion;          // decimal
    std::string remote;                   // "true" for the cloud class, else "false"
    std::optional<std::string> remoteId;  // none unless the cloud class
};

// The arguments of AppSettings::addManualDevice for a device found at an
// address the user entered.
struct ManualDeviceTexts {
    std::string address;  // dotted IPv4
    std::string name;
    int port = 0;
    std::int64_t serial = 0;
    std::string identifier;  // DeviceIdentifier wire text, "Zelvane_"
};

// The records of a device as the program stores them. The identifier goes in
// as its wire text: that is the text a reload looks up, so the enum's own text
// ("DeviceIdentifier.talvo11A") would make the record unreadable.
PreviousDeviceTexts previousDeviceTexts(const Device& device);
// `port` is the one the device was found at.
ManualDeviceTexts manualDeviceTexts(const Device& device, int port);

// What the program keeps between runs: the user's choice to remember device
// passwords, the devices added by address, the device connected last, the last
// scene-panel tab, and the remembered device passwords. The first four live in
// the preference file, the passwords only in the secure store, under the
// device's serial in decimal. Only rememberPasswords is held in memory;
// everything else is read from and written to the stores on each call.
//
// Preference calls complete before they return; a write that fails is logged
// and gives false. Password calls are asynchronous (see SecretStore).
class AppSettings {
public:
    static constexpr std::string_view tag = "AppSettings";

    // Every preference key the program uses, plus one key per manually added
    // device: its serial in decimal.
    static constexpr std::string_view rememberPasswordsKey = "rememberPasswords";
    static constexpr std::string_view manualDeviceSerialsKey = "AddedManuallyDeviceSerials";
    static constexpr std::string_view previousConnectedDeviceKey = "previousConnectedDevice";
    static constexpr std::string_view previousTabIndexKey = "previousTabIndex";

    // Reads "rememberPasswords" (absent: true). The passwords go to
    // `secrets`; none is the operating system's secret store.
    static std::unique_ptr<AppSettings> load(Preferences preferences = Preferences(),
                                             std::shared_ptr<SecretStore> secrets = nullptr);

    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    bool rememberPasswords() const { return rememberPasswords_; }
    // Writes the preference, then keeps the value for this run even when the
    // write failed.
    bool setRememberPasswords(bool remember);

    SecretStore& secureStorage() { return *secureStorage_; }
    const Preferences& preferences() const { return preferences_; }

    // Keeps the serial in the index (once, in the order added) and replaces its
    // record [identifier text, name, address, port].
    bool addManualDevice(std::string_view address, std::string_view name, int port,
                         std::int64_t serial, std::string_view identifierText);
    bool addManualDevice(const ManualDeviceTexts& device);
    // Removes the record and the serial from the index.
    bool removeManualDevice(std::int64_t serial);
    // The stored manual devices in the order added. A record that cannot be
    // read is skipped with an error line, one that DeviceCreator refuses is
    // skipped with its line; the others still load.
    std::vector<DevicePtr> loadManualDevices() const;

    // Stores the record, a none port or remote id as "null".
    bool savePreviousConnectedDevice(const PreviousDeviceTexts& device);
    // The rebuilt device, or none when absent, unreadable (with an error line)
    // or refused by DeviceCreator.
    std::unique_ptr<Device> loadPreviousConnectedDevice() const;

    bool removePreference(std::string_view key);

    // Stores the password whether or not rememberPasswords is set: the shell
    // decides that.
    void savePassword(std::int64_t serial, const std::string& password,
                      SecretStore::DoneCallback done = {});
    void loadPassword(std::int64_t serial, SecretStore::ReadCallback done);

    // The remembered tab; none when absent, or when the text is not a decimal
    // number (with an error line).
    std::optional<int> loadPreviousTabIndex() const;
    bool savePreviousTabIndex(int index);

    std::optional<bool> readBoolPreference(std::string_view key) const;
    std::optional<std::vector<std::string>> readStringListPreference(std::string_view key) const;
    std::optional<std::string> readPreviousTabIndex() const;
    bool writeStringListPreference(std::string_view key, const std::vector<std::string>& values);

private:
    AppSettings(Preferences preferences, std::shared_ptr<SecretStore> secrets,
                bool rememberPasswords);

    bool rememberPasswords_;
    std::shared_ptr<SecretStore> secureStorage_;
    Preferences preferences_;
};

}  // namespace qr

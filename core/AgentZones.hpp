#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "device/model/Device.hpp"
#include "device/protocol/DeviceIdentifier.hpp"
#include "device/protocol/RXMessages.hpp"
#include "device/protocol/TXMessage.hpp"
#include "device/remote/RemoteEvents.hpp"
#include "device/showmap/SceneStateUpdate.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// The zones of devices whose scenes the program cannot read from the device
// itself, and the conversions of the cloud link's scene values.

inline constexpr std::array<std::string_view, 5> defaultZonePageNames{"A", "B", "C", "D", "E"};

// The scene templates of the families' default zones (50, 36, 99 and 8
// scenes, named "1".."n", scene index i, zone index 0), built once and shared;
// std::out_of_range for any other count.
const std::vector<ZoneScene>& defaultSceneList(int sceneCount);

void addScenesToZones(std::vector<Zone>& zones, const std::vector<ZoneScene>& templateScenes,
                      bool modified = false);
// Pages of the template's scenes per zone; the scene numbers run across the
// zones page by page.
void addPagedScenesToZones(std::vector<Zone>& zones, const std::vector<ZoneScene>& templateScenes,
                           bool modified);

// Posts a message to the connected device.
using LocalSender = std::function<void(TXMessagePtr message)>;

// The zones of the family's DefaultZoneLayout; none for families without
// built-in zones. Devices that name their scenes get one empty "Global" zone
// and are asked for the names through `send`.
std::optional<std::vector<Zone>> buildDefaultZones(DeviceIdentifier identifier, int firmwareVersion,
                                                   const LocalSender& send);

// None for the end record of a scene-name listing.
std::optional<ZoneScene> sceneFromNameRecord(const SceneNameRXMessage& record);

// Rounded to the nearest integer, halves away from zero.
int scale16BitToPercent(int value);
int speedToPercent(int value);
int scale16BitTo8Bit(int value);

std::vector<SceneStateUpdate> sceneStateUpdatesFromRemoteEvent(const Device& device,
                                                               const ScenesStatusEvent& event);

}  // namespace qr

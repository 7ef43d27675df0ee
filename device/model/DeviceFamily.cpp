// The one table of the device model: a record per device family and a row per
// device type.

#include "device/model/DeviceFamily.hpp"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "device/model/DeviceClasses.hpp"

namespace qr {
namespace {

int requirePort(const std::optional<int>& port) {
    if (!port) {
        throw std::invalid_argument("A TCP device needs a port");
    }
    return *port;
}

// UDP classes take the receiving interface, TCP classes the port (required)
// and the interface, cloud classes the remote id.
template <typename Class>
std::unique_ptr<Device> create(DeviceParts& parts) {
    DeviceCreationOptions& options = parts.options;
    if constexpr (std::is_base_of_v<CloudDevice, Class>) {
        return std::make_unique<Class>(parts.type, std::move(parts.name), parts.serial,
                                       parts.firmwareVersion, parts.address,
                                       options.remoteId.value_or(""));
    } else if constexpr (std::is_base_of_v<TcpDevice, Class>) {
        return std::make_unique<Class>(parts.type, std::move(parts.name), parts.serial,
                                       parts.firmwareVersion, parts.address,
                                       requirePort(options.port), options.receivingInterface);
    } else if constexpr (std::is_same_v<Class, Brond1Device>) {
        // Only a Brond 1 keeps the password of its discovery reply.
        return std::make_unique<Class>(
            parts.type, std::move(parts.name), parts.serial, parts.firmwareVersion, parts.address,
            options.receivingInterface, std::move(options.devicePassword));
    } else {
        return std::make_unique<Class>(parts.type, std::move(parts.name), parts.serial,
                                       parts.firmwareVersion, parts.address,
                                       options.receivingInterface);
    }
}

constexpr SceneScales percentScales{100, 100};

// UDP devices are never paced, and have no login, keep-alive or file link.
constexpr EngineProperties udpLink{0, false, false, false, false, std::nullopt};
// Brond 3 and 5 panels send press/release pairs that must never be coalesced
// away, hence unpaced.
constexpr EngineProperties brondPanelLink{0, true, true, true, true, true};
constexpr EngineProperties pacedLink{20, true, true, true, true, true};
constexpr EngineProperties softwareLink{20, true, true, true, true, false};
constexpr EngineProperties cloudLink{0, false, false, true, false, std::nullopt};

// Brond 5 and Talvo 10 firmware names its scenes from this version on.
constexpr int sceneNamesFrom = 100;

constexpr DeviceFamily brond1Family{
    .speed = true,
    .colour = true,
    .local = {DeviceClass::brond1Device, percentScales, udpLink, &create<Brond1Device>},
    .traits =
        {
            .defaultZones =
                DefaultZoneLayout{
                    .letterZones = true, .sceneCount = 8, .paged = true, .modified = true},
            .brondPanel = BrondPanel::brond1,
            .allowsSceneStopOnTap = false,
            .sceneMerge = {.sceneReportsReachEveryZone = false},
        },
};

constexpr DeviceFamily brond3Family{
    .showMap = true,
    .speed = true,
    .colour = true,
    .temperature = true,
    .pause = true,
    .local = {DeviceClass::brond3Device, SceneScales{200, 600}, brondPanelLink,
              &create<Brond3Device>},
    .traits =
        {
            .brondPanel = BrondPanel::brond3,
            .asksMasterVersionFirst = true,
            .spacesStatusRequests = true,
            .sceneMerge = {.zoneReports = ZoneReport::stopsPlayingScene},
        },
};

constexpr DeviceFamily brond5Family{
    .colour = true,
    .temperature = true,
    .local = {DeviceClass::brond5Device, percentScales, brondPanelLink, &create<Brond5Device>},
    .traits =
        {
            .defaultZones =
                DefaultZoneLayout{.sceneCount = 36, .sceneNamesFirmwareVersion = sceneNamesFrom},
            .brondPanel = BrondPanel::brond5,
            .sceneMerge = {.zoneReports = ZoneReport::coloursRunningScene},
        },
};

constexpr DeviceFamily talvo10Family{
    .local = {DeviceClass::talvo10Device, percentScales, pacedLink, &create<Talvo10Device>},
    .traits =
        {
            .defaultZones =
                DefaultZoneLayout{.sceneCount = 99, .sceneNamesFirmwareVersion = sceneNamesFrom},
            .allowsSceneStopOnTap = false,
        },
};

constexpr DeviceFamily talvo7Family{
    .speed = true,
    .colour = true,
    .temperature = true,
    .local = {DeviceClass::talvo7Device, percentScales, udpLink, &create<Talvo7Device>},
    .traits =
        {
            .defaultZones =
                DefaultZoneLayout{.letterZones = true, .sceneCount = 50, .modified = true},
        },
};

// The Talvo 11 group runs its scenes side by side and reports their priority.
constexpr DeviceFamily talvo11Family{
    .showMap = true,
    .speed = true,
    .colour = true,
    .temperature = true,
    .pause = true,
    .local = {DeviceClass::talvo11Device, percentScales, pacedLink, &create<Talvo11Device>},
    .cloud = DeviceClassRecord{DeviceClass::cloudTalvo11Device, percentScales, cloudLink,
                               &create<CloudTalvo11Device>},
    .traits =
        {
            .sceneMerge =
                {
                    .keepsOtherScenes = true,
                    .firstMatchOnly = true,
                    .reportsPriority = true,
                },
        },
};

constexpr DeviceFamily pommerixFamily{
    .deviceSet = DeviceSet::pommerix,
    .software = true,
    .local = {DeviceClass::pommerixDevice, std::nullopt, softwareLink, &create<PommerixDevice>},
};

constexpr DeviceFamily zelvaneFamily{
    .deviceSet = DeviceSet::zelvane,
    .software = true,
    .local = {DeviceClass::zelvaneDevice, std::nullopt, softwareLink, &create<ZelvaneDevice>},
};

// One row per type, in declaration order. A new type stops the build here
// until its row is written.
static_assert(DeviceType::count() == 15, "every device type needs its row below");
constexpr std::array<DeviceTypeRow, DeviceType::count()> rows{{
    {DeviceIdentifier::brondU1, SerialRange{1, 7100}, 0, &brond1Family},       // brond1A
    {DeviceIdentifier::brondU1, SerialRange{20001, 45000}, 0, &brond1Family},  // brond1B
    {DeviceIdentifier::brondU1, std::nullopt, 0, &brond1Family},               // brond1C
    {DeviceIdentifier::brond3A, std::nullopt, 0, &brond3Family},               // brond3
    {DeviceIdentifier::brond5A, std::nullopt, 0, &brond5Family},               // brond5A
    {DeviceIdentifier::talvo10A, std::nullopt, 0, &talvo10Family},             // talvo10A
    // The older Talvo 10 serials end at 181000; 181001..183000 are the B model.
    {DeviceIdentifier::talvo10A, SerialRange{181001, 183000}, 0, &talvo10Family},  // talvo10B
    {DeviceIdentifier::talvo7B, std::nullopt, 0, &talvo7Family},                   // talvo7
    {DeviceIdentifier::mero1A, std::nullopt, 8, &talvo11Family},                   // mero1A
    {DeviceIdentifier::talvo11A, std::nullopt, 3, &talvo11Family},                 // talvo11A
    {DeviceIdentifier::talvo11B, std::nullopt, 3, &talvo11Family},                 // talvo11B
    {DeviceIdentifier::talvo11D, std::nullopt, 3, &talvo11Family},                 // talvo11D
    {DeviceIdentifier::mero2A, std::nullopt, 3, &talvo11Family},                   // mero2A
    {DeviceIdentifier::pommerix, std::nullopt, 0, &pommerixFamily},                // pommerix
    {DeviceIdentifier::zelvane, std::nullopt, 0, &zelvaneFamily},                  // zelvane
}};

}  // namespace

const DeviceTypeRow& rowOf(DeviceType type) {
    return rows[static_cast<std::size_t>(type.ordinal())];
}

}  // namespace qr

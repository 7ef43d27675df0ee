#include "support/LabControllers.hpp"

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "device/protocol/TriggerCommand.hpp"
#include "support/ScriptedWorker.hpp"

namespace qr::test {
namespace {

enum class Family { talvo11, brond1, brond3, brond5, talvo10 };

Family familyOf(DeviceIdentifier identifier) {
    switch (identifier) {
        case DeviceIdentifier::talvo11A:
        case DeviceIdentifier::talvo11B:
        case DeviceIdentifier::talvo11D:
        case DeviceIdentifier::mero1A:
        case DeviceIdentifier::mero2A:
            return Family::talvo11;
        case DeviceIdentifier::brondU1:
            return Family::brond1;
        case DeviceIdentifier::brond3A:
            return Family::brond3;
        case DeviceIdentifier::brond5A:
            return Family::brond5;
        case DeviceIdentifier::talvo10A:
            return Family::talvo10;
        default:
            throw std::invalid_argument("the lab has no controller behaviour for " +
                                        std::string(identifier.wireText()));
    }
}

std::uint64_t readUint(const Bytes& bytes, std::size_t at, std::size_t n) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n && at + i < bytes.size(); ++i) {
        value |= std::uint64_t{bytes[at + i]} << (8 * i);
    }
    return value;
}

std::uint16_t u16(std::uint64_t value) {
    return static_cast<std::uint16_t>(value);
}

// The message id of a request, which a reply repeats.
Bytes requestId(const Bytes& body) {
    Bytes id(body.begin(),
             body.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(8, body.size())));
    id.resize(8, 0);
    return id;
}

// 8-bit and 16-bit colour parts, the way the Talvo 11 group widens them.
int narrowPart(std::uint64_t part16) {
    return static_cast<int>(std::lround(static_cast<double>(part16) * 255.0 / 65535.0));
}
std::uint64_t widePart(std::uint32_t rgb, int shift) {
    return std::uint64_t{(rgb >> shift) & 0xFFU} * 257U;
}

std::uint32_t rgbOf(std::uint64_t red, std::uint64_t green, std::uint64_t blue) {
    return static_cast<std::uint32_t>(((red & 0xFFU) << 16) | ((green & 0xFFU) << 8) |
                                      (blue & 0xFFU));
}

bool plays(SceneState state) {
    return state == SceneState::running || state == SceneState::paused;
}

// One scene action as a controller receives it; the levels in its own raw units.
struct Action {
    TriggerCommand command = TriggerCommand::sceneOn;
    std::optional<std::uint16_t> level{};
    std::optional<std::uint32_t> colour{};  // 0xRRGGBB
};

std::optional<TriggerCommand> commandOf(std::uint64_t number) {
    return TriggerCommand::fromValue(static_cast<long long>(number));
}

}  // namespace

std::vector<LabZone> brond1Zones() {
    std::vector<LabZone> zones;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        zones.push_back(LabZone{name, {}});
    }
    int index = 1;
    for (int page = 0; page < 5; ++page) {
        for (LabZone& zone : zones) {
            for (int key = 0; key < 8; ++key) {
                zone.scenes.push_back(LabScene{index++, std::to_string(8 * page + key + 1)});
            }
        }
    }
    return zones;
}

LabControllerSetup talvo11GridShow(int zoneCount, int scenesPerZone, std::uint32_t serial) {
    LabControllerSetup setup{
        .identity = {.identifier = DeviceIdentifier::talvo11A,
                     .serial = serial,
                     .firmwareVersion = 12,
                     .name = "Arena"},
    };
    for (int z = 0; z < zoneCount; ++z) {
        LabZone zone{.name = "Zone " + std::to_string(z + 1)};
        for (int i = 0; i < scenesPerZone; ++i) {
            const int index = z * scenesPerZone + i + 1;
            zone.scenes.push_back({.index = index, .name = "Scene " + std::to_string(index)});
        }
        setup.zones.push_back(std::move(zone));
    }
    return setup;
}

std::vector<LabControllerSetup> standardLabControllers() {
    using S = SceneState;
    std::vector<LabZone> terrace = brond1Zones();
    terrace[1].scenes[0].state = S::running;  // "1" of zone B, scene 9
    return {
        {
            .identity = {.identifier = DeviceIdentifier::talvo11A,
                         .serial = 11001,
                         .firmwareVersion = 12,
                         .name = "Main Stage"},
            .password = "Curtain-42",
            .zones = {{"Stage",
                       {{1, "House lights"},
                        {2, "Warm wash", S::running},
                        {3, "Blue hour"},
                        {4, "Spotlight solo"}}},
                      {"Front of house",
                       {{5, "Walk-in", S::running}, {6, "Interval"}, {7, "Curtain call"}}},
                      {"Bar", {{8, "Happy hour"}, {9, "Last orders", S::paused}}}},
        },
        {
            .identity = {.identifier = DeviceIdentifier::brond3A,
                         .serial = 30012,
                         .firmwareVersion = 3,
                         .name = "Foyer"},
            .zones = {{"Entrance", {{1, "Welcome", S::running}, {2, "Evening"}, {3, "Night"}}},
                      {"Cloakroom", {{4, "Open"}, {5, "Closed"}}}},
        },
        {
            .identity = {.identifier = DeviceIdentifier::brond5A,
                         .serial = 50007,
                         .firmwareVersion = 120,
                         .name = "Restaurant"},
            .zones = {{"Global",
                       {{1, "Breakfast"},
                        {2, "Lunch"},
                        {3, "Dinner", S::running},
                        {4, "Candlelight"},
                        {5, "Cleaning"},
                        {6, "Closed"}}}},
        },
        {
            .identity = {.identifier = DeviceIdentifier::brondU1,
                         .serial = 1204,
                         .firmwareVersion = 7,
                         .name = "Terrace"},
            .zones = terrace,
        },
        {
            .identity = {.identifier = DeviceIdentifier::talvo10A,
                         .serial = 10033,
                         .firmwareVersion = 110,
                         .name = "Gallery"},
            .zones = {{"Global",
                       {{1, "Opening"},
                        {2, "Exhibition", S::running},
                        {3, "Lecture"},
                        {4, "Night watch"},
                        {5, "Cleaning"}}}},
        },
    };
}

// The controller's own side: its scenes with their live values, and the
// frames it answers with. Handlers run on the controller's thread; tests ask
// from theirs.
class LabController::Behaviour {
public:
    explicit Behaviour(const LabControllerSetup& setup)
        : identifier_(setup.identity.identifier),
          family_(familyOf(identifier_)),
          firmwareVersion_(setup.identity.firmwareVersion),
          zones_(setup.zones) {
        for (std::size_t zone = 0; zone < zones_.size(); ++zone) {
            for (const LabScene& scene : zones_[zone].scenes) {
                live_.push_back(Live{scene.index, zone, scene.state});
                if (plays(scene.state) && family_ == Family::brond1) {
                    brond1Page_ = brond1PageOf(scene.index);
                }
            }
        }
    }

    Family family() const { return family_; }

    std::optional<SceneState> state(int index) const {
        std::lock_guard lock(mutex_);
        const Live* scene = find(index);
        return scene ? std::optional(scene->state) : std::nullopt;
    }

    std::optional<std::uint16_t> dimmer(int index) const {
        std::lock_guard lock(mutex_);
        const Live* scene = find(index);
        return scene ? scene->dimmer : std::nullopt;
    }

    std::optional<std::uint32_t> colour(int index) const {
        std::lock_guard lock(mutex_);
        const Live* scene = find(index);
        return scene ? scene->colour : std::nullopt;
    }

    // ---- Talvo 11 group ----

    // Scene status request: message id, 1, length, scene.
    std::vector<Bytes> onSceneStatus(const SimFrame& frame) {
        const Bytes body = frame.body();
        std::lock_guard lock(mutex_);
        const Live* scene = find(static_cast<int>(readUint(body, 12, 2)));
        if (!scene) {
            return {};
        }
        return {sceneStatusFrame(requestId(body), *scene)};
    }

    // Scene trigger: message id, 1, length, command, payload length, then
    // scene, mode byte and the command's values.
    std::vector<Bytes> onSceneTrigger(const SimFrame& frame) {
        const Bytes body = frame.body();
        const auto command = commandOf(readUint(body, 12, 1));
        if (!command) {
            return {};
        }
        Action action{.command = *command};
        if (*command == TriggerCommand::sceneColorSet) {
            action.colour = rgbOf(static_cast<std::uint64_t>(narrowPart(readUint(body, 17, 2))),
                                  static_cast<std::uint64_t>(narrowPart(readUint(body, 19, 2))),
                                  static_cast<std::uint64_t>(narrowPart(readUint(body, 21, 2))));
        } else {
            action.level = u16(readUint(body, 17, 2));
        }
        std::lock_guard lock(mutex_);
        Live* scene = apply(static_cast<int>(readUint(body, 14, 2)), action);
        if (!scene) {
            return {};
        }
        return {sceneStatusFrame(Bytes(8, 0), *scene)};
    }

    // ---- Brond 3, Brond 5, Talvo 10 ----

    // Zone status request: message id, zone.
    std::vector<Bytes> onZoneStatus(const SimFrame& frame) {
        const Bytes body = frame.body();
        const auto zone = static_cast<std::size_t>(readUint(body, 8, 2));
        std::lock_guard lock(mutex_);
        std::vector<Bytes> out{zoneStatusFrame(requestId(body), zone)};
        // The panel shows the zone the last action was in, from the first
        // zone's report on.
        if (zone == 0) {
            appendPanelStatus(out, displayZone_);
        }
        return out;
    }

    // Extended scene state: scene, 0, command, dimmer, speed, 0, blue, green, red, 0.
    std::vector<Bytes> onSceneState(const SimFrame& frame) {
        const Bytes body = frame.body();
        const auto command = commandOf(readUint(body, 3, 1));
        if (!command) {
            return {};
        }
        Action action{.command = *command};
        if (*command == TriggerCommand::sceneDimmerSet) {
            action.level = u16(readUint(body, 4, 2));
        } else if (*command == TriggerCommand::sceneSpeedSet) {
            action.level = u16(readUint(body, 6, 2));
        } else if (*command == TriggerCommand::sceneColorSet) {
            action.colour =
                rgbOf(readUint(body, 12, 1), readUint(body, 11, 1), readUint(body, 10, 1));
        }
        std::lock_guard lock(mutex_);
        Live* scene = apply(static_cast<int>(readUint(body, 0, 2)), action);
        if (!scene) {
            return {};
        }
        displayZone_ = scene->zone;
        std::vector<Bytes> out{zoneStatusFrame(Bytes(8, 0), scene->zone)};
        appendPanelStatus(out, scene->zone);
        return out;
    }

    // Scene names request: message id, firmware version, 32. One record per
    // scene, then the end record (scene 0xFFFF, no name).
    std::vector<Bytes> onSceneNames(const SimFrame& frame) {
        const Bytes id = requestId(frame.body());
        auto record = [&](std::uint16_t scene, const std::string& name) {
            Bytes body = id;
            putUint(body, 0, 2);
            putUint(body, 0, 2);
            putUint(body, scene, 2);
            putUint(body, name.size(), 2);
            putText(body, name, name.size());
            return simFrame(identifier_, OpCode(OpCode::sceneNames).code(), body);
        };
        std::vector<Bytes> out;
        for (const LabZone& zone : zones_) {
            for (const LabScene& scene : zone.scenes) {
                out.push_back(record(u16(static_cast<std::uint64_t>(scene.index)), scene.name));
            }
        }
        out.push_back(record(0xFFFF, {}));
        return out;
    }

    // ---- Brond 1: a panel of buttons and LEDs over UDP ----

    std::vector<Bytes> onLedStates(const SimFrame&) {
        std::lock_guard lock(mutex_);
        return brond1Leds();
    }

    std::vector<Bytes> onQuickSceneTrigger(const SimFrame& frame) {
        std::lock_guard lock(mutex_);
        const int before = playingPage();
        const int index = static_cast<int>(readUint(frame.body(), 0, 2));
        if (apply(index, Action{.command = TriggerCommand::sceneOn})) {
            brond1Page_ = brond1PageOf(index);
        }
        return brond1Leds(before);
    }

    // Buttons: lit scene bits, other button, value (255: no level).
    std::vector<Bytes> onBrond1Buttons(const SimFrame& frame) {
        const Bytes body = frame.body();
        const auto sceneBits = readUint(body, 0, 1);
        const auto other = readUint(body, 1, 1);
        const auto value = readUint(body, 2, 1);
        std::lock_guard lock(mutex_);
        const int before = playingPage();
        if (other ==
            static_cast<std::uint64_t>(Brond1OtherButton(Brond1OtherButton::select).number())) {
            // The wheel LED steps dimmer -> speed -> colour -> dimmer.
            ledState_ = ledState_ == LedState::dimmerLedOn  ? LedState::speedLedOn
                        : ledState_ == LedState::speedLedOn ? LedState::colorLedOn
                                                            : LedState::dimmerLedOn;
        } else if (sceneBits != 0) {
            int key = 0;
            while ((sceneBits >> (key + 1)) != 0) {
                ++key;
            }
            const int index = 8 * (brond1Page_ - 1) + key + 1;
            const Live* scene = find(index);
            const bool toggles = scene && plays(scene->state);
            apply(index, Action{.command = !toggles ? TriggerCommand::sceneOn
                                           : scene->state == SceneState::paused
                                               ? TriggerCommand::scenePauseOff
                                               : TriggerCommand::scenePauseOn});
        } else if (value != 255) {
            if (Live* scene = playing()) {
                // The wheel reports levels of 0..1000; the buttons take 0..100.
                const auto level = u16(value * 10);
                (ledState_ == LedState::dimmerLedOn  ? scene->dimmer
                 : ledState_ == LedState::speedLedOn ? scene->speed
                                                     : scene->wheel) = level;
            }
        } else {
            return {};  // a release
        }
        return brond1Leds(before);
    }

private:
    struct Live {
        int index = 0;
        std::size_t zone = 0;
        SceneState state = SceneState::stopped;
        // Raw values in the family's units; none until an action sets one.
        std::optional<std::uint16_t> dimmer{};
        std::optional<std::uint16_t> speed{};
        std::optional<std::uint32_t> colour{};  // 0xRRGGBB
        std::optional<std::uint16_t> wheel{};   // a Brond 1's colour wheel level
    };

    static int brond1PageOf(int index) { return (index - 1) / 8 + 1; }

    // The first scene that matches; const or not, as the behaviour is.
    template <typename Self, typename Match>
    static auto first(Self& self, Match match) -> decltype(&self.live_.front()) {
        for (auto& scene : self.live_) {
            if (match(scene)) {
                return &scene;
            }
        }
        return nullptr;
    }

    Live* find(int index) {
        return first(*this, [index](const Live& s) { return s.index == index; });
    }
    const Live* find(int index) const {
        return first(*this, [index](const Live& s) { return s.index == index; });
    }

    // The first playing scene of a zone (of any zone when none is given).
    const Live* playing(std::optional<std::size_t> zone = std::nullopt) const {
        return first(
            *this, [zone](const Live& s) { return (!zone || s.zone == *zone) && plays(s.state); });
    }
    Live* playing(std::optional<std::size_t> zone = std::nullopt) {
        return first(
            *this, [zone](const Live& s) { return (!zone || s.zone == *zone) && plays(s.state); });
    }

    Live* apply(int index, const Action& action) {
        Live* scene = find(index);
        if (!scene) {
            return nullptr;
        }
        switch (action.command) {
            case TriggerCommand::sceneOff:
                scene->state = SceneState::stopped;
                break;
            case TriggerCommand::sceneOn:
                // Only the Talvo 11 group plays scenes side by side; a Brond 1
                // plays one scene in all.
                if (family_ != Family::talvo11) {
                    for (Live& other : live_) {
                        if (family_ == Family::brond1 || other.zone == scene->zone) {
                            other.state = SceneState::stopped;
                        }
                    }
                }
                scene->state = SceneState::running;
                break;
            case TriggerCommand::scenePauseOn:
                if (scene->state == SceneState::running) {
                    scene->state = SceneState::paused;
                }
                break;
            case TriggerCommand::scenePauseOff:
                if (scene->state == SceneState::paused) {
                    scene->state = SceneState::running;
                }
                break;
            case TriggerCommand::sceneReset:
                scene->dimmer.reset();
                scene->speed.reset();
                scene->colour.reset();
                break;
            case TriggerCommand::sceneDimmerSet:
                scene->dimmer = action.level;
                break;
            case TriggerCommand::sceneSpeedSet:
                scene->speed = action.level;
                break;
            case TriggerCommand::sceneColorSet:
                scene->colour = action.colour;
                break;
            default:
                break;
        }
        return scene;
    }

    // Status items: zone, play state, then the values the scene has.
    Bytes sceneStatusFrame(Bytes id, const Live& scene) const {
        Bytes items;
        std::size_t count = 0;
        auto item = [&](int kind, std::uint64_t value, std::size_t width) {
            putUint(items, static_cast<std::uint64_t>(kind), 1);
            putUint(items, value, width);
            ++count;
        };
        item(9, scene.zone, 2);
        item(0, static_cast<std::uint64_t>(scene.state.number()), 1);
        if (scene.dimmer) {
            item(1, *scene.dimmer, 2);
        }
        if (scene.speed) {
            item(2, *scene.speed, 2);
        }
        if (scene.colour) {
            item(3,
                 widePart(*scene.colour, 0) | (widePart(*scene.colour, 8) << 16) |
                     (widePart(*scene.colour, 16) << 32),
                 6);
        }
        Bytes body = std::move(id);
        putUint(body, 1, 2);
        putUint(body, 10 + 8 + 2 + 2 + 2 + 1 + items.size(), 2);
        putUint(body, static_cast<std::uint64_t>(scene.index), 2);
        putUint(body, count, 1);
        body.insert(body.end(), items.begin(), items.end());
        return simFrame(identifier_, OpCode(OpCode::sceneStatus).code(), body);
    }

    // The scene a zone plays (else its first scene, stopped) with its values,
    // the missing ones as the family's no-value markers.
    Bytes zoneStatusFrame(Bytes id, std::size_t zone) const {
        const Live* scene = playing(zone);
        if (!scene) {
            scene = first(*this, [zone](const Live& s) { return s.zone == zone; });
        }
        // Brond 5 and Talvo 10 firmware that names its scenes counts them from 0.
        const bool fromZero = family_ != Family::brond3 && firmwareVersion_ > 99;
        const int number = scene ? scene->index - (fromZero ? 1 : 0) : 0;
        const std::uint32_t noColour = family_ == Family::brond5 ? 0xFFFFFFFF : 0x0FFFFFFF;
        Bytes body = std::move(id);
        putUint(body, zone, 2);
        putUint(body, static_cast<std::uint64_t>(number), 2);
        putUint(body,
                static_cast<std::uint64_t>(
                    (scene ? scene->state : SceneState(SceneState::stopped)).number()),
                2);
        putUint(body, scene ? scene->dimmer.value_or(0xFFFF) : 0xFFFF, 2);
        putUint(body, scene ? scene->speed.value_or(0xFFFF) : 0xFFFF, 2);
        putUint(body, scene ? scene->colour.value_or(noColour) : noColour, 4);
        for (int extra = 0; extra < 4; ++extra) {
            putUint(body, 0xFFFF, 2);
        }
        return simFrame(identifier_, OpCode(OpCode::zoneStatus).code(), body);
    }

    // The Brond 3's display (zone name above, scene name below, the playing
    // scene's number between, its lamp lit while it runs) or the Brond 5's
    // scene lamps and colour dot.
    void appendPanelStatus(std::vector<Bytes>& out, std::size_t zone) const {
        const Live* scene = playing(zone);
        const auto uiStatus = OpCode(OpCode::uiStatusV2).code();
        if (family_ == Family::brond3 && zone < zones_.size()) {
            std::string sceneName = "Stopped";
            for (const LabScene& s : zones_[zone].scenes) {
                if (scene && s.index == scene->index) {
                    sceneName = s.name;
                }
            }
            Bytes body;
            putUint(body, 0, 1);
            // A display number of 0 tells the program the zone plays nothing.
            putUint(body, scene ? static_cast<std::uint64_t>(scene->index) : 0, 2);
            putText(body, zones_[zone].name, 12);
            putUint(body, zone, 1);
            putText(body, sceneName, 12);
            body.insert(body.end(), 2 + 3 + 2 + 5, 0);
            putUint(body, static_cast<std::uint64_t>(ScreenCode(ScreenCode::scene).number()), 1);
            putUint(body, scene && scene->state == SceneState::running ? 16 : 0, 1);
            putUint(body, 0, 1);
            putUint(body,
                    static_cast<std::uint64_t>(
                        (scene ? scene->state : SceneState(SceneState::stopped)).number()),
                    1);
            body.insert(body.end(), 2 + 2 + 1 + 2 + 1 + 2 + 1, 0);
            putUint(body, 1, 1);  // authenticated
            out.push_back(simFrame(identifier_, uiStatus, body));
        } else if (family_ == Family::brond5) {
            Bytes body;
            putUint(body, 0, 2);
            putUint(body, 1, 1);  // authenticated
            const bool lit = scene && scene->index >= 1 && scene->index <= 6;
            putUint(body, lit ? 1U << (scene->index - 1) : 0U, 1);
            const std::uint32_t colour = scene ? scene->colour.value_or(0xFFFFFF) : 0;
            putUint(body, (colour >> 16) & 0xFF, 1);
            putUint(body, (colour >> 8) & 0xFF, 1);
            putUint(body, colour & 0xFF, 1);
            out.push_back(simFrame(identifier_, uiStatus, body));
        }
    }

    // The page of the playing scene; 0 when none plays.
    int playingPage() {
        const Live* scene = playing();
        return scene ? brond1PageOf(scene->index) : 0;
    }

    // The panel's LEDs: the page, the wheel's mode and level, the lit scene
    // key. When the scene that played on `before` has stopped, that page first
    // shows no lit key, so that its scene stops on screen too.
    std::vector<Bytes> brond1Leds(int before = 0) {
        const Live* scene = playing();
        auto led = [&](OpCode op, std::uint64_t mode, std::uint64_t value) {
            Bytes body;
            putUint(body, mode, 2);
            putUint(body, value, 2);
            return simFrame(identifier_, op.code(), body);
        };
        std::vector<Bytes> out;
        if (before != 0 && before != playingPage()) {
            out.push_back(led(OpCode::brond1LedZoneState, 0, static_cast<std::uint64_t>(before)));
            out.push_back(led(OpCode::brond1LedScenesState, 0, 0));
        }
        const int page = scene ? brond1PageOf(scene->index) : brond1Page_;
        std::optional<std::uint16_t> level;
        if (scene) {
            level = ledState_ == LedState::dimmerLedOn  ? scene->dimmer
                    : ledState_ == LedState::speedLedOn ? scene->speed
                                                        : scene->wheel;
        }
        const auto mode1 = static_cast<std::uint64_t>(Mode(Mode::mode1).number());
        out.push_back(led(OpCode::brond1LedZoneState, 0, static_cast<std::uint64_t>(page)));
        out.push_back(
            led(OpCode::brond1LedModeState, 0, static_cast<std::uint64_t>(ledState_.number())));
        out.push_back(led(OpCode::brond1LedSliderState, 0, level.value_or(1000)));
        out.push_back(led(OpCode::brond1LedScenesState,
                          scene && scene->state == SceneState::paused ? mode1 : 0,
                          scene ? 1U << ((scene->index - 1) % 8) : 0U));
        return out;
    }

    const DeviceIdentifier identifier_;
    const Family family_;
    const int firmwareVersion_;
    const std::vector<LabZone> zones_;

    mutable std::mutex mutex_;
    std::vector<Live> live_;
    std::size_t displayZone_ = 0;
    int brond1Page_ = 1;
    LedState ledState_ = LedState::dimmerLedOn;
};

namespace {

std::vector<ScriptedZone> scriptedZones(const std::vector<LabZone>& zones) {
    std::vector<ScriptedZone> out;
    for (const LabZone& zone : zones) {
        ScriptedZone scripted{zone.name, {}};
        for (const LabScene& scene : zone.scenes) {
            scripted.scenes.push_back(ScriptedScene{scene.index, scene.name});
        }
        out.push_back(std::move(scripted));
    }
    return out;
}

}  // namespace

Bytes labShowMap(const LabControllerSetup& setup) {
    return showMapFile(scriptedZones(setup.zones), setup.showMapLayout);
}

LabController::LabController(int hostIndex, LabControllerSetup setup, const std::string& loginKey)
    : setup_(std::move(setup)),
      host_(hostIndex),
      sim_(host_, SimController::Options{setup_.identity,
                                         setup_.identity.identifier != DeviceIdentifier::brondU1}),
      behaviour_(std::make_shared<Behaviour>(setup_)) {
    SimController& sim = *sim_;
    const std::shared_ptr<Behaviour> b = behaviour_;
    auto handle = [&sim, b](OpCode op, std::vector<Bytes> (Behaviour::*handler)(const SimFrame&)) {
        sim.onFrame(op, [b, handler](const SimFrame& frame) { return ((*b).*handler)(frame); });
    };
    const Family family = b->family();
    if (family == Family::brond1) {
        handle(OpCode::brond1LedStates, &Behaviour::onLedStates);
        handle(OpCode::brondQuickSceneTrigger, &Behaviour::onQuickSceneTrigger);
        handle(OpCode::brondButton, &Behaviour::onBrond1Buttons);
        return;
    }
    logins_ = installLogin(sim, SimLogin{.key = loginKey, .password = setup_.password});
    answerAsAController(sim);
    if (family == Family::talvo11 || family == Family::brond3) {
        installFileServer(sim, SimFile{.content = labShowMap(setup_)});
    }
    if (family == Family::talvo11) {
        handle(OpCode::sceneStatus, &Behaviour::onSceneStatus);
        handle(OpCode::sceneTrigger, &Behaviour::onSceneTrigger);
        return;
    }
    handle(OpCode::zoneStatus, &Behaviour::onZoneStatus);
    handle(OpCode::sceneState, &Behaviour::onSceneState);
    if (family == Family::brond3) {
        sim.onFrame(OpCode::masterVersion, [id = setup_.identity.identifier](const SimFrame&) {
            Bytes body;
            putUint(body, 13, 4);
            return std::vector<Bytes>{simFrame(id, OpCode(OpCode::masterVersion).code(), body)};
        });
    } else if (setup_.identity.firmwareVersion > 99) {
        handle(OpCode::sceneNames, &Behaviour::onSceneNames);
    }
}

LabController::~LabController() = default;

std::optional<SceneState> LabController::sceneState(int index) const {
    return behaviour_->state(index);
}

std::optional<std::uint16_t> LabController::sceneDimmer(int index) const {
    return behaviour_->dimmer(index);
}

std::optional<std::uint32_t> LabController::sceneColour(int index) const {
    return behaviour_->colour(index);
}

}  // namespace qr::test

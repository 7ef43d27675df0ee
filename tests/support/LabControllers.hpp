#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/ProtocolValues.hpp"
#include "support/Lab.hpp"
#include "support/ScriptedWorker.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"

namespace qr::test {

// One scene as a lab controller keeps it.
struct LabScene {
    int index = 0;  // the scene's number as the program knows it
    std::string name{};
    SceneState state = SceneState::stopped;  // how it plays when the controller starts
};

struct LabZone {
    std::string name{};
    std::vector<LabScene> scenes{};
};

// A simulated controller of the lab: what its poll replies say, the password
// its salted login asks for besides the key (empty: none; only the TCP
// families log in) and its zones. The show map, the scene names and every
// status reply are made from the zones, so they always agree.
struct LabControllerSetup {
    SimIdentity identity;
    std::string password{};
    std::vector<LabZone> zones{};
    ShowMapLayout showMapLayout = ShowMapLayout::device;
};

// The show map file a lab controller of the Talvo 11 or Brond 3 family
// serves, made from its zones.
Bytes labShowMap(const LabControllerSetup& setup);

// A Brond 1 cannot tell its zones: the program gives it five zones "A".."E"
// of 40 numbered scenes, eight per panel page, and so does the lab.
std::vector<LabZone> brond1Zones();

// The controllers of a standard lab, one of each family the program shows:
// a Talvo 11 that asks for a password, a Brond 3, a Brond 5, a Brond 1 and a
// Talvo 10, each with a scene or two playing.
std::vector<LabControllerSetup> standardLabControllers();

// A Talvo 11 "Arena" with a show of `zoneCount` zones of `scenesPerZone`
// scenes "Scene n", numbered from 1 in zone order, all stopped: a large show
// for the status sweep.
LabControllerSetup talvo11GridShow(int zoneCount, int scenesPerZone, std::uint32_t serial);

// A simulated controller on a lab host of its own, answering as a real one of
// its family does: discovery polls, the salted login, keep-alives, the show
// map or scene names, status requests, and scene actions, after which it
// reports the changed scene (the Brond 3 its display too, the Brond 5 its
// lamps). Families: the Talvo 11 group, Brond 1, 3 and 5, Talvo 10.
class LabController {
public:
    // `hostIndex` picks the lab host (10.99.<hostIndex>.2).
    LabController(int hostIndex, LabControllerSetup setup, const std::string& loginKey);
    ~LabController();
    LabController(const LabController&) = delete;
    LabController& operator=(const LabController&) = delete;

    const LabControllerSetup& setup() const { return setup_; }
    const std::string& name() const { return setup_.identity.name; }
    const LabHost& host() const { return host_; }
    Ipv4Address address() const { return host_.hostAddress(); }
    // Every frame it received, for tests.
    SimController& sim() { return *sim_; }
    // What its login saw; none for a Brond 1, which has no login.
    const std::shared_ptr<SimLoginRecord>& logins() const { return logins_; }

    // How the scene plays now, as the controller has it; none for an unknown scene.
    std::optional<SceneState> sceneState(int index) const;
    // The scene's levels as the controller keeps them, in its family's own
    // units (a Talvo 11's dimmer 0..65535, colours 0xRRGGBB); none until an
    // action set one, and again after a reset.
    std::optional<std::uint16_t> sceneDimmer(int index) const;
    std::optional<std::uint32_t> sceneColour(int index) const;

private:
    class Behaviour;

    LabControllerSetup setup_;
    LabHost host_;
    HostedSimController sim_;
    std::shared_ptr<Behaviour> behaviour_;
    std::shared_ptr<SimLoginRecord> logins_;
};

}  // namespace qr::test

/*
 * Drives the real controller agent and engine, and the real program binary, against a simulated
 * lab of controllers, a cloud server and an agent server, and checks what they show and how they
 * behave. LabWorldLab owns the log capture, the LabWorld and a RealAgent. Its tests start the
 * agent, wait through notifiers.localDevices for discovery, and connect. They then compare text
 * renderings of the published zones and panel with expected strings. Every wait goes through
 * waitUntil with the waitMillis bound. The ProgramCopies tests start the program under LabProgram,
 * read its output, its lock and address files, and /proc socket tables. Processes forked under
 * another user id test the single-copy handover.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cloud/CloudAgent.hpp"
#include "device/protocol/OpCode.hpp"
#include "device/protocol/RXMessages.hpp"
#include "support/LabProgram.hpp"
#include "support/LabWorld.hpp"
#include "support/LogCapture.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/RealAgent.hpp"
#include "support/Wait.hpp"

namespace qr {
namespace {

using namespace qr::test;

// Every wait is for the engine, the lab network or a peer; generous, as a
// busy machine may be slow, and well inside the test's limit.
constexpr int waitMillis = 20000;

// The zones as the program publishes them, one line per zone: its name, its
// scene count and every scene that is not stopped, with its play state.
std::vector<std::string> summary(const AppStateNotifiers& notifiers) {
    // Builds one line per zone, in published order. A zone whose scenes are all stopped ends at
    // its colon, as in "Cloakroom 2:". A zone with a paused scene gives, for example, "Bar 2: Last
    // orders=paused".
    std::vector<std::string> out;
    for (const Zone& zone : *notifiers.zones.value()) {
        std::string line = zone.name + " " + std::to_string(zone.scenes.size()) + ":";
        for (const ZoneScene& scene : zone.scenes) {
            // A scene with no state, or a state with no play state, yields nullopt. Since nullopt
            // compares unequal to stopped, such a scene is still listed, printed as "name=?".
            const auto state = scene.state ? scene.state->playState : std::nullopt;
            if (state != SceneState::stopped) {
                line += " " + scene.name + "=" + (state ? std::string(state->name()) : "?");
            }
        }
        out.push_back(line);
    }
    return out;
}

// What the connected controller's panel shows: a Brond 3 its display and
// centre lamp, a Brond 5 its scene lamps and colour dot.
std::string panel(const AppStateNotifiers& notifiers) {
    // The two dynamic_casts pick the frame type. A null status, or any other frame type, matches
    // neither branch, so families without such frames render as "".
    const RXMessagePtr status = notifiers.lastDeviceStatus.value();
    // Zero-filled so the returned string is empty when neither branch writes. snprintf truncates
    // any rendering to 127 characters.
    char text[128] = {};
    if (const auto* brond3 = dynamic_cast<const UiStatusV2RXMessage*>(status.get())) {
        // %02u pads the display number, so 1 renders as "01", giving "01 Entrance / Welcome, lamp
        // on".
        std::snprintf(text, sizeof text, "%02u %s / %s, lamp %s", unsigned{brond3->displayNumber()},
                      brond3->firstDisplayText().c_str(), brond3->secondDisplayText().c_str(),
                      std::string(brond3->ledStatus().name()).c_str());
    } else if (const auto* brond5 = dynamic_cast<const Brond5StatusRXMessage*>(status.get())) {
        // The lit scene is an optional pair; when it is absent the text starts "none" followed by
        // an empty second name.
        const auto& lit = brond5->litScene();
        // Each colour channel prints as two upper-case hex digits, so 255, 255, 255 becomes
        // FFFFFF. The std::string temporaries behind c_str() live until the end of the full
        // expression, so the pointers stay valid through the snprintf call.
        std::snprintf(text, sizeof text, "%s %s, colour %02X%02X%02X",
                      lit ? std::string(lit->first.name()).c_str() : "none",
                      lit ? std::string(lit->second.name()).c_str() : "", unsigned{brond5->red()},
                      unsigned{brond5->green()}, unsigned{brond5->blue()});
    }
    return text;
}

// The real controller agent and engine worker in the lab world.
class LabWorldLab : public ::testing::Test {
protected:
    // withCloud only selects LabWorld's cloud option; LabCloud passes true.
    explicit LabWorldLab(bool withCloud = false) : world(LabWorld::Options{.cloud = withCloud}) {}

    // Destroys the agent before scanning, so lines it logs while being destroyed are checked as
    // well. No captured line may contain the login key or the controller password.
    void TearDown() override {
        agent.reset();
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find(world.loginKey()), std::string::npos) << line;
            EXPECT_EQ(line.find(world.controllerPassword()), std::string::npos) << line;
        }
    }

    // The controller as the engine's polling found it.
    DevicePtr discovered(const LabController& controller) {
        // Scans the whole device list on every poll, so when several devices share the address the
        // last one wins. It returns null if none appears within waitMillis.
        DevicePtr found;
        waitUntil(
            [&] {
                for (const DevicePtr& device : *notifiers.localDevices.value()) {
                    if (device->address() == controller.address()) {
                        found = device;
                    }
                }
                return found != nullptr;
            },
            waitMillis);
        return found;
    }

    // Connects with the controller's password and waits for its zones.
    ::testing::AssertionResult connect(LabController& controller) {
        // Returns an AssertionResult so a caller's ASSERT_TRUE reports which controller failed and
        // at which stage.
        const DevicePtr device = discovered(controller);
        if (!device) {
            return ::testing::AssertionFailure() << controller.name() << " was never found";
        }
        const std::string& password = controller.setup().password;
        // An empty configured password is passed as no password at all.
        agent->connectLocal(*device, password.empty() ? std::nullopt : std::optional(password));
        // The connection counts as complete once any zone has been published; zones published
        // later are not waited for here.
        if (!waitUntil([&] { return !notifiers.zones.value()->empty(); }, waitMillis)) {
            return ::testing::AssertionFailure() << controller.name() << " gave no zones";
        }
        return ::testing::AssertionSuccess();
    }

    // Matches zone and scene names together and returns the first pair found. Returns null when no
    // pair matches.
    const ZoneScene* scene(const std::string& zoneName, const std::string& sceneName) {
        for (const Zone& zone : *notifiers.zones.value()) {
            for (const ZoneScene& s : zone.scenes) {
                if (zone.name == zoneName && s.name == sceneName) {
                    return &s;
                }
            }
        }
        return nullptr;
    }

    // Requires the whole summary to match, including zone order and the order of non-stopped
    // scenes.
    bool waitForSummary(const std::vector<std::string>& expected) {
        return waitUntil([&] { return summary(notifiers) == expected; }, waitMillis);
    }

    // Members are built in declaration order. The log capture exists before the world and the
    // agent are built, and the world exists before real is built from world.loginKey().
    LogCapture log;
    LabWorld world;
    RealAgent real{world.loginKey()};
    // Both are references into real. agent refers to real's unique_ptr itself, so agent.reset() in
    // TearDown destroys real's agent.
    AppStateNotifiers& notifiers = real.notifiers;
    std::unique_ptr<ControllerRemoteAgent>& agent = real.agent;
};

// Waits until exactly five devices are known. It then renders them in the world's controller
// order, not in discovery order.
TEST_F(LabWorldLab, EveryControllerAnswersTheEnginesPoll) {
    agent->start();
    ASSERT_TRUE(waitUntil([&] { return notifiers.localDevices.value()->size() == 5; }, waitMillis))
        << notifiers.localDevices.value()->size() << " found";
    std::vector<std::string> found;
    for (std::size_t i = 0; i < world.controllerCount(); ++i) {
        const DevicePtr device = discovered(world.controller(i));
        ASSERT_NE(device, nullptr) << world.controller(i).name();
        // Each line holds type, quoted name, serial, address and firmware version, for comparison
        // with the lab's fixed setup.
        found.push_back(std::string(device->type().name()) + " \"" + device->name() + "\" " +
                        std::to_string(device->serial()) + " " + device->address().toString() +
                        " fw " + std::to_string(device->firmwareVersion()));
    }
    EXPECT_EQ(found, (std::vector<std::string>{
                         R"(talvo11A "Main Stage" 11001 10.99.1.2 fw 12)",
                         R"(brond3 "Foyer" 30012 10.99.2.2 fw 3)",
                         R"(brond5A "Restaurant" 50007 10.99.3.2 fw 120)",
                         R"(brond1A "Terrace" 1204 10.99.4.2 fw 7)",
                         R"(talvo10A "Gallery" 10033 10.99.5.2 fw 110)",
                     }));
}

// Three connects are made in turn: without a password, with a wrong one, and with the right one.
// The first two must each raise one password request and leave nothing connected.
TEST_F(LabWorldLab, Talvo11LogsInOnlyWithItsPasswordAndDeliversItsZones) {
    LabController& talvo = world.controllerOf(DeviceIdentifier::talvo11A);
    EXPECT_EQ(world.controllerPassword(), "Curtain-42");
    int asked = 0;
    // The listener counts password requests; the subscription is held for the whole test.
    const Subscription askToken = notifiers.passwordRequest.addListener([&] { ++asked; });
    agent->start();
    const DevicePtr device = discovered(talvo);
    ASSERT_NE(device, nullptr);

    // With no password the controller answers with a password request, which brings asked to 1.
    agent->connectLocal(*device, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }, waitMillis));
    agent->connectLocal(*device, std::string("Curtain-41"));
    ASSERT_TRUE(waitUntil([&] { return asked == 2; }, waitMillis));
    // After two refused logins there is no current device and no zones.
    EXPECT_EQ(notifiers.currentDevice.value(), nullptr);
    EXPECT_TRUE(notifiers.zones.value()->empty());

    agent->connectLocal(*device, world.controllerPassword());
    ASSERT_TRUE(waitForSummary({"Stage 4: Warm wash=running", "Front of house 3: Walk-in=running",
                                "Bar 2: Last orders=paused"}))
        << ::testing::PrintToString(summary(notifiers));
    ASSERT_NE(notifiers.currentDevice.value(), nullptr);
    EXPECT_EQ(notifiers.currentDevice.value()->name(), "Main Stage");
    // The controller saw one authentication request per connectLocal call, three in all, and only
    // the last carried a good signature.
    EXPECT_EQ(talvo.logins()->authRequests, 3);
    EXPECT_EQ(talvo.logins()->goodSignatures, 1);
    // Scene indices run 1 to 9 across all zones rather than restarting in each zone.
    std::vector<std::string> names;
    for (const Zone& zone : *notifiers.zones.value()) {
        for (const ZoneScene& s : zone.scenes) {
            names.push_back(zone.name + "/" + s.name + "/" + std::to_string(s.sceneIndex));
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "Stage/House lights/1", "Stage/Warm wash/2", "Stage/Blue hour/3",
                  "Stage/Spotlight solo/4", "Front of house/Walk-in/5", "Front of house/Interval/6",
                  "Front of house/Curtain call/7", "Bar/Happy hour/8", "Bar/Last orders/9"}));
    // The successful login raised no third password request.
    EXPECT_EQ(asked, 2);
}

// One family of the lab: what the program shows once connected, and after
// the user started one more scene.
struct FamilyCase {
    // Names the parameterised test and the family in gtest output.
    const char* name;
    DeviceIdentifier identifier;
    std::vector<std::string> zones;
    // The expected panel() rendering once connected; it is "" for families whose status frames are
    // neither of the two types panel() reads.
    std::string panel;
    std::string startZone;
    std::string startScene;
    // The expected sceneIndex of the started scene; the test also uses it to ask the simulated
    // controller for that scene's state.
    int startIndex;
    std::vector<std::string> zonesAfter;
    std::string panelAfter;
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const FamilyCase& family, std::ostream* out) {
    *out << family.name;
}

class LabFamily : public LabWorldLab, public ::testing::WithParamInterface<FamilyCase> {};

// Connects and checks the summary, then the panel. It then starts one scene, and checks the
// summary, the controller's own state and the panel again.
TEST_P(LabFamily, ShowsItsZonesAndScenesAndPlaysTheOneStarted) {
    const FamilyCase& family = GetParam();
    LabController& controller = world.controllerOf(family.identifier);
    agent->start();
    ASSERT_TRUE(connect(controller));
    ASSERT_TRUE(waitForSummary(family.zones)) << ::testing::PrintToString(summary(notifiers));
    // A controller with a display or lamps reports them in a frame of their
    // own, which may come after the scenes' states.
    EXPECT_TRUE(waitUntil([&] { return panel(notifiers) == family.panel; }, waitMillis))
        << panel(notifiers);

    // The scene is looked up by zone and scene name in what the program published, not by index.
    const ZoneScene* started = scene(family.startZone, family.startScene);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->sceneIndex, family.startIndex);
    // Sends sceneOn as a button press, with no extra arguments.
    agent->sendAction(*started, TriggerCommand::sceneOn, ControlIdentifier::button, {});
    ASSERT_TRUE(waitForSummary(family.zonesAfter)) << ::testing::PrintToString(summary(notifiers));
    // Checks the simulated controller itself, not only what the program shows.
    EXPECT_EQ(controller.sceneState(family.startIndex), SceneState::running);
    EXPECT_TRUE(waitUntil([&] { return panel(notifiers) == family.panelAfter; }, waitMillis))
        << panel(notifiers);
}

// The cases differ in what a start does to other scenes. In the first case the started scene runs
// beside "Warm wash". In the second, third and fifth cases it replaces the running scene. In the
// fourth case, starting "3" of zone C (index 19) stops "1" of zone B.
INSTANTIATE_TEST_SUITE_P(
    Lab, LabFamily,
    ::testing::Values(FamilyCase{"Talvo11",
                                 DeviceIdentifier::talvo11A,
                                 {"Stage 4: Warm wash=running", "Front of house 3: Walk-in=running",
                                  "Bar 2: Last orders=paused"},
                                 "",
                                 "Stage",
                                 "Blue hour",
                                 3,
                                 {"Stage 4: Warm wash=running Blue hour=running",
                                  "Front of house 3: Walk-in=running", "Bar 2: Last orders=paused"},
                                 ""},
                      FamilyCase{"Brond3",
                                 DeviceIdentifier::brond3A,
                                 {"Entrance 3: Welcome=running", "Cloakroom 2:"},
                                 "01 Entrance / Welcome, lamp on",
                                 "Entrance",
                                 "Night",
                                 3,
                                 {"Entrance 3: Night=running", "Cloakroom 2:"},
                                 "03 Entrance / Night, lamp on"},
                      FamilyCase{"Brond5",
                                 DeviceIdentifier::brond5A,
                                 {"Global 6: Dinner=running"},
                                 "ledScene3 ledSceneNumber, colour FFFFFF",
                                 "Global",
                                 "Candlelight",
                                 4,
                                 {"Global 6: Candlelight=running"},
                                 "ledScene4 ledSceneNumber, colour FFFFFF"},
                      FamilyCase{"Brond1",
                                 DeviceIdentifier::brondU1,
                                 {"A 40:", "B 40: 1=running", "C 40:", "D 40:", "E 40:"},
                                 "",
                                 "C",
                                 "3",
                                 19,
                                 {"A 40:", "B 40:", "C 40: 3=running", "D 40:", "E 40:"},
                                 ""},
                      FamilyCase{"Talvo10",
                                 DeviceIdentifier::talvo10A,
                                 {"Global 5: Exhibition=running"},
                                 "",
                                 "Global",
                                 "Night watch",
                                 4,
                                 {"Global 5: Night watch=running"},
                                 ""}),
    [](const ::testing::TestParamInfo<FamilyCase>& family) {
        // The case name becomes the test's name suffix, such as
        // Lab/LabFamily.ShowsItsZonesAndScenesAndPlaysTheOneStarted/Brond3.
        return std::string(family.param.name);
    });

// The cloud account of the lab, over https and wss with the lab's certificate:
// the signed-in user's site lists the cloud device, whose remote access leads
// the real engine to the lab's remote agent.
class LabCloud : public LabWorldLab {
protected:
    // Builds the lab world with its cloud server.
    LabCloud() : LabWorldLab(true) {}
};

// Restores a session from preset secrets, lists the account's sites, and connects to the cloud
// device through the agent server. It then starts a scene and checks the packet the agent server
// received.
TEST_F(LabCloud, SignedInUserPlaysTheCloudDeviceThroughTheAgent) {
    // Makes this process trust the lab's certificate, which the https and wss connections to the
    // lab servers need.
    world.trustInThisProcess();
    // Preset tokens and profile values, so restoreSession finds a session without a sign-in.
    auto store = std::make_shared<MemorySecretStore>();
    store->values = {{"access_token", "lab-at"}, {"refresh_token", "lab-rt"},   {"uid", "user-1"},
                     {"displayName", "Ada L"},   {"email", "ada@example.test"}, {"role", "admin"}};
    // The cloud server accepts this token pair; restoring the session would not succeed otherwise.
    world.cloudServer().addToken("lab-at", "lab-rt");
    CloudAgent cloud(world.cloudSettings(), store, nullptr);
    bool restored = false;
    cloud.restoreSession([&] { restored = true; });
    ASSERT_TRUE(waitUntil([&] { return restored; }, waitMillis));
    ASSERT_TRUE(cloud.loggedIn());
    // rfind from position 0 is a starts-with test: the core API must be the lab's local https
    // server.
    EXPECT_EQ(world.cloudSettings().coreApiAddress.rfind("https://127.0.0.1:", 0), 0U);

    std::optional<std::vector<CloudSite>> sites;
    // A failed fetch delivers nullopt. It is turned into an empty list so the wait ends at once
    // and the size check reports the failure.
    cloud.fetchCloudSites([&](std::optional<std::vector<CloudSite>> got) {
        sites = std::move(got);
        if (!sites) {
            sites.emplace();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return sites.has_value(); }, waitMillis));
    ASSERT_EQ(sites->size(), 1U);
    EXPECT_EQ(sites->front().name, LabWorld::cloudAccount().siteName);
    ASSERT_EQ(sites->front().devices.size(), 1U);
    const DevicePtr roof = sites->front().devices.front();
    EXPECT_EQ(roof->name(), LabWorld::cloudAccount().deviceName);
    EXPECT_EQ(roof->serial(), LabWorld::cloudAccount().deviceSerial);

    // The cloud agent is set as remote access provider before start. The test then waits for the
    // agent to report itself linked before connecting.
    agent->setRemoteAccessProvider(&cloud);
    agent->start();
    ASSERT_TRUE(waitUntil([&] { return agent->isLinked(); }, waitMillis));
    std::optional<bool> posted;
    // The callback's flag tells whether the connection request was posted; the zones arrive
    // afterwards.
    agent->connectCloudDevice(*roof, [&](bool p) { posted = p; });
    ASSERT_TRUE(waitUntil([&] { return posted.has_value(); }, waitMillis));
    EXPECT_TRUE(*posted);
    ASSERT_TRUE(waitForSummary({"Roof garden 3: Sunset=running", "Pool 2: Moonlight=paused"}))
        << ::testing::PrintToString(summary(notifiers));
    EXPECT_TRUE(agent->isRemoteDevice());

    const ZoneScene* party = scene("Roof garden", "Party");
    ASSERT_NE(party, nullptr);
    agent->sendAction(*party, TriggerCommand::sceneOn, ControlIdentifier::button, {});
    ASSERT_TRUE(
        waitForSummary({"Roof garden 3: Sunset=running Party=running", "Pool 2: Moonlight=paused"}))
        << ::testing::PrintToString(summary(notifiers));
    // The agent server must have received this exact text frame, carrying sceneIndex 3 for
    // "Party".
    EXPECT_TRUE(
        world.agentServer().waitForPacket(R"(42["remoteControl::startScene",{"sceneIndex":3}])"));
    // The agent server recorded no packet matching "refused".
    EXPECT_EQ(world.agentServer().countOf("refused"), 0U);
}

// The program's start in the lab, with a stand-in for the program: a shell
// that reports what it was given.
class LabProgramStart : public ::testing::Test {
protected:
    // Each test gets a fresh world and a temporary folder, which QTemporaryDir removes when the
    // fixture ends.
    LabWorld world;
    QTemporaryDir folder;

    std::filesystem::path path(const char* name) const {
        return std::filesystem::path(folder.path().toStdString()) / name;
    }

    // Creates the profile folder and writes the build settings before the options name them; the
    // script runs as /bin/sh -c.
    LabProgram::Options standIn(const std::string& script) {
        std::filesystem::create_directory(path("profile"));
        world.writeBuildSettings(path("build-settings.ini"));
        return LabProgram::Options{
            .executable = "/bin/sh",
            .arguments = {QStringLiteral("-c"), QString::fromStdString(script)},
            .buildSettings = path("build-settings.ini"),
            .profile = path("profile"),
            .certificateFile = world.certificate().certFile(),
            .certificatePin = world.certificate().publicKeyPin(),
            .forwardOutput = false,
        };
    }
};

// The script prints what the started process sees: environment, certificate folder, network links,
// TLS trust of the lab server, and two lines of the build settings.
TEST_F(LabProgramStart, RunsInTheLabWithItsOwnProfileAndOnlyTheLabsAuthority) {
    ASSERT_TRUE(folder.isValid());
    // Set in this process, so key=none in the output shows the caller's login key is not passed
    // on. DISPLAY, set here as well, is expected to pass through unchanged.
    qputenv("QUILLON_LOGIN_KEY", "Caller-Key-0000");
    qputenv("DISPLAY", ":42");
    LabProgram program(
        standIn("echo settings=$QUILLON_BUILD_SETTINGS; echo key=${QUILLON_LOGIN_KEY:-none}; "
                "echo home=$HOME; echo config=$XDG_CONFIG_HOME; echo display=$DISPLAY; "
                "echo bus=${DBUS_SESSION_BUS_ADDRESS:+private}; "
                "echo flags=$QTWEBENGINE_CHROMIUM_FLAGS; "
                "echo authorities=$(ls /etc/ssl/certs | wc -l); "
                "echo links=$(ip -o link show | grep -c ' qrl'); "
                "echo trust=$(openssl s_client -connect " +
                world.cloudServer().origin().substr(std::string("https://").size()) +
                " -CApath /etc/ssl/certs -verify_return_error </dev/null >/dev/null 2>&1 &&"
                " echo lab); "
                "grep -c -e '^login_key = LabKey-01234567$' -e '^core_api_address = https://' "
                "\"$QUILLON_BUILD_SETTINGS\""));
    // Unset only after LabProgram is built, so the started process saw it, and later tests in this
    // process do not.
    qunsetenv("QUILLON_LOGIN_KEY");
    ASSERT_TRUE(program.waitForExit(waitMillis));
    EXPECT_EQ(program.exitCode(), 0);
    const std::string profile = path("profile").string();
    // Expected lines: HOME and XDG_CONFIG_HOME under the profile, a session bus address present,
    // the certificate pin in the flags, two certificate files, five links, and a successful lab
    // verification. The final 2 is grep's count of matching settings lines.
    const std::string expected = "settings=" + path("build-settings.ini").string() +
                                 "\nkey=none\nhome=" + profile + "/home\nconfig=" + profile +
                                 "/config\ndisplay=:42\nbus=private\n"
                                 "flags=--ignore-certificate-errors-spki-list=" +
                                 world.certificate().publicKeyPin() +
                                 "\nauthorities=2\nlinks=5\ntrust=lab\n2\n";
    EXPECT_EQ(program.output().toStdString(), expected);
    // The mount was the stand-in's alone.
    EXPECT_GT(QDir(QStringLiteral("/etc/ssl/certs")).entryList(QDir::Files).size(), 2);
}

// The script backgrounds a long sleep, prints its pid and waits. stop() must end the sleeper too,
// not only the shell.
TEST_F(LabProgramStart, StopEndsEverythingItStarted) {
    ASSERT_TRUE(folder.isValid());
    // A child that would outlive its parent, as a daemon does.
    LabProgram program(standIn("sleep 600 & echo $!; wait"));
    std::string pid;
    // Output is gathered across polls until a full line, the sleeper's pid, has arrived.
    ASSERT_TRUE(waitUntil(
        [&] {
            pid += program.output().toStdString();
            return pid.find('\n') != std::string::npos;
        },
        waitMillis));
    // stoi reads the leading digits and stops at the newline.
    const int sleeper = std::stoi(pid);
    ASSERT_TRUE(processRuns(sleeper));
    EXPECT_GE(program.groupMembers().size(), 3U) << "the start, its keyring and the sleeper";

    // After stop with a five-second limit, neither the program, the sleeper, nor any member of its
    // process group may remain.
    program.stop(std::chrono::seconds(5));
    EXPECT_FALSE(program.running());
    EXPECT_FALSE(processRuns(sleeper));
    EXPECT_TRUE(program.groupMembers().empty());
    EXPECT_EQ(program.exitCode(), 130) << "the keyring's wrapper ends so on a stop";
}

// The inodes of the sockets bound to every address on UDP `port` in the
// network of process `pid`.
std::set<std::string> udpSocketsOnAnyAddress(int pid, int port) {
    // Each row of /proc/<pid>/net/udp and udp6 gives the local address as hex address, a colon and
    // hex port. port 2430 formats as ":097E".
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, ":%04X", port);
    std::set<std::string> out;
    for (const char* table : {"udp", "udp6"}) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        // Skips the header row of each table.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // Reads the columns in table order: slot, local, remote, state, queues, timer,
            // retransmits, uid, timeout, inode.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            // The address part must be all zeros (8 for IPv4, 32 for IPv6), i.e. the wildcard
            // address. The port part must equal portHex exactly.
            const auto colon = local.find(':');
            if (colon != std::string::npos && local.find_first_not_of('0') == colon &&
                local.substr(colon) == portHex) {
                out.insert(inode);
            }
        }
    }
    return out;
}

// The inodes of the sockets process `pid` holds open.
std::set<std::string> socketsOf(int pid) {
    // Each entry of /proc/<pid>/fd is a symlink; socket ones read as "socket:[inode]".
    std::set<std::string> out;
    std::error_code ec;
    // Errors go to ec instead of throwing, so a process that has exited yields an empty set.
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0) {
            // Drops the 8-character "socket:[" prefix and the closing bracket, so "socket:[4711]"
            // gives "4711".
            out.insert(target.substr(8, target.size() - 9));
        }
    }
    return out;
}

// This machine's name, as the program's lock file carries it.
std::string machineName() {
    // Passing one byte less than the buffer keeps a terminating zero even if the name is
    // truncated.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A user id no account of the machine has: folders and processes of
// "another user".
constexpr uid_t otherUser = 4242;

// The real program started twice for one user, in the lab, offscreen.
class ProgramCopies : public LabProgramStart {
protected:
    // Prepares the profile and build settings once per test. QT_QPA_PLATFORM is set in this
    // process's environment, which the started processes inherit.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        std::filesystem::create_directory(path("profile"));
        world.writeBuildSettings(path("build-settings.ini"));
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // The program, with `command` (an `env` or `unshare` line) in front of
    // it: the command runs once the profile's folders are set, and can change
    // them for the program.
    std::unique_ptr<LabProgram> start(const QStringList& command = {}) {
        // With a command, its first word becomes the executable and the program path is appended
        // as the last argument. For example {"env", "-u", "XDG_RUNTIME_DIR"} runs env -u
        // XDG_RUNTIME_DIR followed by the program path.
        QStringList arguments = command;
        std::string executable = QR_PROGRAM_PATH;
        if (!arguments.isEmpty()) {
            executable = arguments.takeFirst().toStdString();
            arguments.append(QStringLiteral(QR_PROGRAM_PATH));
        }
        // No certificate file or pin is given to these starts.
        return std::make_unique<LabProgram>(LabProgram::Options{
            .executable = executable,
            .arguments = arguments,
            .buildSettings = path("build-settings.ini"),
            .profile = path("profile"),
            .certificateFile = {},
            .certificatePin = {},
            .forwardOutput = false,
        });
    }

    // What `program` wrote so far; it is gathered from its output.
    struct Output {
        // has() appends any new output to text before searching, so text holds all output read so
        // far. has("") only gathers output and is always true.
        explicit Output(LabProgram& of) : program(of) {}
        LabProgram& program;
        std::string text;
        bool has(const std::string& part) {
            text += program.output().toStdString();
            return text.find(part) != std::string::npos;
        }
    };

    // The profile's data folder, where the favourites database is.
    std::filesystem::path dataFolder() { return path("profile") / "data" / "quillon-remote"; }

    // The process that holds the user's lock on machine `host`, as its file
    // names it; 0 while none does.
    int lockHolder(const std::string& host = machineName()) {
        // Reads the leading integer of copy-<host>.lock; a missing or unparsable file gives 0.
        std::ifstream lock(dataFolder() / ("copy-" + host + ".lock"));
        int pid = 0;
        return lock >> pid ? pid : 0;
    }

    // Every socket bound to UDP port 2430 in the network of process `pid`,
    // where the controllers' replies come to, is one of `held` (the first
    // copy's), and there is one.
    static void expectPort2430HeldOnlyBy(int pid, const std::set<std::string>& held,
                                         const std::string& more = {}) {
        // Also fails when no socket is bound to the port at all; more is appended to each failure
        // message.
        const std::set<std::string> onPort = udpSocketsOnAnyAddress(pid, 2430);
        EXPECT_FALSE(onPort.empty());
        for (const std::string& inode : onPort) {
            EXPECT_TRUE(held.contains(inode))
                << "socket " << inode << " on port 2430 is not the first's\n"
                << more;
        }
    }

    // A folder `name` with `mode`, of `owner`.
    std::string makeFolder(const char* name, mode_t mode, uid_t owner = ::geteuid()) {
        // chmod runs after creation because create_directories applies the umask. chown to another
        // user's id needs the privilege these tests run with.
        const std::filesystem::path made = path(name);
        std::filesystem::create_directories(made);
        EXPECT_EQ(::chmod(made.c_str(), mode), 0);
        EXPECT_EQ(::chown(made.c_str(), owner, owner), 0);
        return made.string();
    }

    // Output lines the tests look for: the first marks that the engine's UDP socket is open, the
    // other two the two sides of a handover.
    static constexpr const char* bound = "UDP socket opened successfully";
    static constexpr const char* handedOver =
        "The program already runs for this user: its window comes to the front, and this "
        "start ends";
    static constexpr const char* tookOver =
        "Another start of the program hands over to this copy: its window comes to the front";
};

// The second start must exit with 0 after handing over without ever opening its UDP socket. The
// first must log the takeover and keep polling every controller.
TEST_F(ProgramCopies, ASecondStartHandsOverToTheFirstAndEnds) {
    const auto first = start();
    Output firstOut(*first);
    ASSERT_TRUE(waitUntil([&] { return firstOut.has(bound); }, waitMillis)) << firstOut.text;

    const auto second = start();
    Output secondOut(*second);
    const bool ended = second->waitForExit(waitMillis);
    // Gathers the rest of the second start's output for the checks and failure messages below.
    secondOut.has("");
    ASSERT_TRUE(ended) << "the second start still runs\n" << secondOut.text;
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(secondOut.has(handedOver)) << secondOut.text;
    EXPECT_FALSE(secondOut.has(bound)) << secondOut.text;
    EXPECT_TRUE(waitUntil([&] { return firstOut.has(tookOver); }, waitMillis)) << firstOut.text;

    // The first goes on polling every controller, and the port their
    // replies come to is the first's alone.
    ASSERT_TRUE(first->running());
    const int holder = lockHolder();
    ASSERT_GT(holder, 0);
    for (std::size_t i = 0; i < world.controllerCount(); ++i) {
        // Clears recorded frames so only polls sent after the handover count.
        world.controller(i).sim().clearFrames();
    }
    for (std::size_t i = 0; i < world.controllerCount(); ++i) {
        LabController& controller = world.controller(i);
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const SimFrame& frame : controller.sim().frames()) {
                    if (frame.hasCode(OpCode::poll)) {
                        return true;
                    }
                }
                return false;
            },
            waitMillis))
            << controller.name() << " was not polled after the handover";
    }
    // The lock holder's own sockets must be the only ones bound to port 2430 in its network.
    expectPort2430HeldOnlyBy(holder, socketsOf(holder));
}

// A copy killed without cleanup leaves its lock file. The next start must still bind, run and take
// a new lock.
TEST_F(ProgramCopies, ALockLeftByAKilledCopyStopsNoStart) {
    auto killed = start();
    Output killedOut(*killed);
    ASSERT_TRUE(waitUntil([&] { return killedOut.has(bound); }, waitMillis)) << killedOut.text;
    const int holder = lockHolder();
    ASSERT_GT(holder, 0);
    // SIGKILL gives the copy no chance to remove its lock.
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !processRuns(holder); }, waitMillis));
    // Ends whatever else remains of the killed start before checking that its lock file still
    // names the dead process.
    killed->stop();
    ASSERT_EQ(lockHolder(), holder) << "the killed copy left its lock";

    const auto next = start();
    Output nextOut(*next);
    // Waits for either outcome, binding or exiting, so the checks below report which one happened.
    EXPECT_TRUE(waitUntil([&] { return nextOut.has(bound) || !next->running(); }, waitMillis));
    EXPECT_TRUE(next->running()) << nextOut.text;
    EXPECT_TRUE(nextOut.has(bound)) << nextOut.text;
    EXPECT_FALSE(nextOut.has("already runs")) << nextOut.text;
    const int nextHolder = lockHolder();
    EXPECT_GT(nextHolder, 0);
    // The new lock names the new process, not the dead one.
    EXPECT_NE(nextHolder, holder);
}

// How a start's runtime and cache folders may differ from the profile's,
// where both are the user's own and private.
enum class StartFolders {
    profile,
    runtimeUnset,
    runtimeGroupReadable,
    runtimeOthersMayEnter,
    runtimeOfAnotherUser,
    runtimeRelative,
    // No runtime folder, and a cache folder shared with other users, where
    // another user made the program's folder first.
    cacheShared,
};

struct CopiesCase {
    std::string name;
    StartFolders first;
    StartFolders second;
};

void PrintTo(const CopiesCase& tested, std::ostream* out) {
    *out << tested.name;
}

// Every odd folder, once for the running copy and once for the later start.
std::vector<CopiesCase> copiesCases() {
    // Each of the six settings gives two cases, twelve in all, named "Second<name>" or
    // "First<name>". The other start of each case keeps the profile's folders.
    const std::pair<const char*, StartFolders> odd[] = {
        {"RuntimeUnset", StartFolders::runtimeUnset},
        {"RuntimeGroupReadable", StartFolders::runtimeGroupReadable},
        {"RuntimeOthersMayEnter", StartFolders::runtimeOthersMayEnter},
        {"RuntimeOfAnotherUser", StartFolders::runtimeOfAnotherUser},
        {"RuntimeRelative", StartFolders::runtimeRelative},
        {"CacheShared", StartFolders::cacheShared},
    };
    std::vector<CopiesCase> out;
    for (const auto& [name, folders] : odd) {
        out.push_back({std::string("Second") + name, StartFolders::profile, folders});
        out.push_back({std::string("First") + name, folders, StartFolders::profile});
    }
    return out;
}

class ProgramCopiesWhateverTheirFolders : public ProgramCopies,
                                          public ::testing::WithParamInterface<CopiesCase> {
protected:
    // Builds the env command that sets up the folders for one start.
    QStringList command(StartFolders folders) {
        const QString env = QStringLiteral("env");
        const auto runtime = [&](const std::string& value) {
            return QStringList{env, QString::fromStdString("XDG_RUNTIME_DIR=" + value)};
        };
        switch (folders) {
            case StartFolders::profile:
                return {};
            case StartFolders::runtimeUnset:
                return {env, QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR")};
            case StartFolders::runtimeGroupReadable:
                // Runtime folders made with modes 0750 and 0705 are not private to the user.
                return runtime(makeFolder("runtime-0750", 0750));
            case StartFolders::runtimeOthersMayEnter:
                return runtime(makeFolder("runtime-0705", 0705));
            case StartFolders::runtimeOfAnotherUser:
                return runtime(makeFolder("runtime-other", 0700, otherUser));
            case StartFolders::runtimeRelative:
                // A relative path; no folder of that name is made.
                return runtime("runtime");
            case StartFolders::cacheShared: {
                // A world-writable sticky folder in which another user owns the program's folder
                // and its run folder, with the runtime folder unset.
                const std::string shared = makeFolder("shared", 01777);
                makeFolder("shared/quillon-remote", 0755, otherUser);
                makeFolder("shared/quillon-remote/run", 0700, otherUser);
                return {env, QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR"),
                        QString::fromStdString("XDG_CACHE_HOME=" + shared)};
            }
        }
        // Reached only for a value outside the enumeration.
        return {};
    }
};

// Whatever either start's folders, the second must hand over and exit with 0. The first must have
// taken its lock and must stay the only holder of port 2430.
TEST_P(ProgramCopiesWhateverTheirFolders, TheSecondStartHandsOverToTheFirstAndEnds) {
    const auto first = start(command(GetParam().first));
    Output firstOut(*first);
    ASSERT_TRUE(waitUntil([&] { return firstOut.has(bound) || !first->running(); }, waitMillis));
    ASSERT_TRUE(firstOut.has(bound)) << firstOut.text;

    const auto second = start(command(GetParam().second));
    Output secondOut(*second);
    const bool ended = second->waitForExit(waitMillis);
    secondOut.has("");
    EXPECT_TRUE(ended) << "the second start still runs\n" << secondOut.text;
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(secondOut.has(handedOver)) << secondOut.text;
    EXPECT_TRUE(waitUntil([&] { return firstOut.has(tookOver); }, waitMillis)) << firstOut.text;
    // The first must not log that it skipped looking for a running copy, which it logs when it
    // takes no lock.
    EXPECT_FALSE(firstOut.has("is not looked for")) << firstOut.text;
    ASSERT_TRUE(first->running());

    // The controllers' replies come to the first alone.
    std::set<std::string> firstSockets;
    // Sockets from every process in the first start's group count as the first's, since with an
    // env command in front the group may hold more than one process.
    for (const int pid : first->groupMembers()) {
        firstSockets.merge(socketsOf(pid));
    }
    // Reads port 2430 in the started process's network, and adds the second's output to any
    // failure message.
    expectPort2430HeldOnlyBy(static_cast<int>(first->process().processId()), firstSockets,
                             secondOut.text);
    EXPECT_GT(lockHolder(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramCopiesWhateverTheirFolders,
                         ::testing::ValuesIn(copiesCases()),
                         [](const ::testing::TestParamInfo<CopiesCase>& tested) {
                             return tested.param.name;
                         });

// The data folder as the user may have it before the program starts.
struct DataFolderCase {
    // The case name shown by gtest.
    const char* name;
    // 0: there is none yet.
    mode_t mode;
    bool ofAnotherUser;
    // Its mode after the start, and whether the program took its lock there.
    mode_t modeAfter;
    bool locked;
};

void PrintTo(const DataFolderCase& tested, std::ostream* out) {
    *out << tested.name;
}

class ProgramCopiesDataFolder : public ProgramCopies,
                                public ::testing::WithParamInterface<DataFolderCase> {};

// Prepares the data folder with the case's mode and owner, starts the program, and checks its mode
// afterwards and whether a lock was taken.
TEST_P(ProgramCopiesDataFolder, TakesTheLockOnlyWhereNoOtherUserMayWrite) {
    const DataFolderCase& c = GetParam();
    // A zero mode means the folder is left absent.
    if (c.mode != 0) {
        std::filesystem::create_directories(dataFolder());
        ASSERT_EQ(::chmod(dataFolder().c_str(), c.mode), 0);
    }
    if (c.ofAnotherUser) {
        ASSERT_EQ(::chown(dataFolder().c_str(), otherUser, otherUser), 0);
    }
    const auto program = start();
    Output out(*program);
    ASSERT_TRUE(waitUntil([&] { return out.has(bound) || !program->running(); }, waitMillis));
    ASSERT_TRUE(out.has(bound)) << out.text;
    struct stat info {};
    ASSERT_EQ(::stat(dataFolder().c_str(), &info), 0);
    // Masks to permission, setuid, setgid and sticky bits and prints four octal digits, such as
    // 0750.
    const auto octal = [](mode_t mode) {
        char text[8];
        std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
        return std::string(text);
    };
    EXPECT_EQ(octal(info.st_mode), octal(c.modeAfter));
    // A lock is expected exactly when the case says so, and the no-lock message exactly when it
    // says not.
    EXPECT_EQ(lockHolder() > 0, c.locked) << out.text;
    EXPECT_EQ(out.has("The data folder is not this user's alone, so it takes no lock: a copy that "
                      "may run already is not looked for"),
              !c.locked)
        << out.text;
}

// Group and others lose write permission but keep read and execute: 0770 becomes 0750 and 0707
// becomes 0705. A folder of another user stays unchanged and gets no lock.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramCopiesDataFolder,
    ::testing::Values(DataFolderCase{"Missing", 0, false, 0700, true},
                      DataFolderCase{"GroupWritable", 0770, false, 0750, true},
                      DataFolderCase{"OthersWritable", 0707, false, 0705, true},
                      DataFolderCase{"GroupReadable", 0750, false, 0750, true},
                      DataFolderCase{"OfAnotherUser", 0700, true, 0700, false}),
    [](const ::testing::TestParamInfo<DataFolderCase>& tested) {
        return std::string(tested.param.name);
    });

// A process of another user, forked from this one: `body` runs as
// otherUser, with nothing but system calls, and its result is the child's
// exit status.
template <typename Body>
pid_t asOtherUser(Body body) {
    // Returns the child's pid to the parent, which must reap it.
    const pid_t child = ::fork();
    if (child == 0) {
        // Supplementary groups and gid are dropped before the uid, since changing them needs
        // privileges the process no longer has once its uid changes. Exit status 100 means the
        // switch failed.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(otherUser, otherUser, otherUser) != 0 ||
            ::setresuid(otherUser, otherUser, otherUser) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    return child;
}

// A stream socket address of the abstract namespace.
socklen_t abstractAddress(const char* name, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    const std::size_t size = std::strlen(name);
    std::memcpy(address->sun_path + 1, name, size);
    // The length covers the family field, the leading zero byte and the name, with no terminating
    // zero byte.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
}

// Ends a forked process and tells how it ended.
int reap(pid_t child, bool kill) {
    // Returns the exit status for a normal exit, or the negated signal number, so a killed child
    // gives -SIGKILL.
    if (kill) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The file beside the lock that names the running copy's socket, one per host name.
std::string copyAddressFile() {
    return "copy-" + machineName() + ".address";
}

// Another user listens on an abstract socket and answers like a copy, and the address file names
// that socket. The later start must refuse to hand over to it and exit with status 1.
TEST_F(ProgramCopies, ALaterStartHandsOverToNoSocketOfAnotherUser) {
    const auto first = start();
    Output firstOut(*first);
    ASSERT_TRUE(waitUntil([&] { return firstOut.has(bound) || !first->running(); }, waitMillis));
    ASSERT_TRUE(firstOut.has(bound)) << firstOut.text;

    // Another user listens on a name of the abstract namespace and answers
    // as the running copy would, and the file beside the lock names it.
    static constexpr const char* strangerName = "quillon-remote-0123456789abcdef0123456789abcdef";
    // The child writes one byte once it is listening, so the address file is rewritten only after
    // the socket exists.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t stranger = asOtherUser([&] {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address;
        const socklen_t size = abstractAddress(strangerName, &address);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener, 4) != 0 || ::write(ready[1], "r", 1) != 1) {
            return 1;
        }
        for (;;) {
            const int peer = ::accept(listener, nullptr, nullptr);
            if (peer >= 0) {
                char request[6];
                // Reads up to six bytes, the length of the "front\n" request, and answers "ok\n".
                if (::read(peer, request, sizeof request) > 0) {
                    [[maybe_unused]] const auto written = ::write(peer, "ok\n", 3);
                }
                ::close(peer);
            }
        }
    });
    char byte = 0;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(listening) << "the other user's process did not listen: " << reap(stranger, true);
    {
        // Truncates the file the first copy wrote, so it names only the other user's socket.
        std::ofstream address(dataFolder() / copyAddressFile(), std::ios::trunc);
        address << strangerName << '\n';
    }

    const auto second = start();
    Output secondOut(*second);
    const bool ended = second->waitForExit(waitMillis);
    secondOut.has("");
    // The listener was still running until killed here, so it did not fail or exit on its own.
    EXPECT_EQ(reap(stranger, true), -SIGKILL);
    ASSERT_TRUE(ended) << secondOut.text;
    EXPECT_EQ(second->exitCode(), 1) << secondOut.text;
    EXPECT_TRUE(
        secondOut.has("The socket named beside the lock is another user's; this start "
                      "does not hand over to it"))
        << secondOut.text;
    EXPECT_TRUE(secondOut.has(
        "The program already runs for this user but does not answer; this start ends"))
        << secondOut.text;
    EXPECT_FALSE(secondOut.has(handedOver)) << secondOut.text;
    EXPECT_TRUE(first->running());
}

// The first copy must receive another user's request and log that it does not answer it, without
// handing over.
TEST_F(ProgramCopies, AStartOfAnotherUserIsNotAnswered) {
    const auto first = start();
    Output firstOut(*first);
    ASSERT_TRUE(waitUntil([&] { return firstOut.has(bound) || !first->running(); }, waitMillis));
    ASSERT_TRUE(firstOut.has(bound)) << firstOut.text;
    std::string name;
    // The socket name the first copy wrote beside its lock.
    ASSERT_TRUE(std::getline(std::ifstream(dataFolder() / copyAddressFile()), name));

    // Connects, asks as a later start does, and exits with the count of bytes
    // answered (0: none before the copy closed); 20 when it never connected.
    const pid_t asker = asOtherUser([&] {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address;
        const socklen_t size = abstractAddress(name.c_str(), &address);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), size) != 0) {
            return 20;
        }
        if (::write(socket, "front\n", 6) != 6) {
            return 21;
        }
        pollfd wait{.fd = socket, .events = POLLIN, .revents = 0};
        if (::poll(&wait, 1, waitMillis) != 1) {
            return 22;
        }
        char answer[8];
        const ssize_t got = ::read(socket, answer, sizeof answer);
        return got > 0 ? static_cast<int>(got) : 0;
    });
    // Status 0 means the copy accepted the connection and then closed it without a byte of answer.
    EXPECT_EQ(reap(asker, false), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return firstOut.has(
                "A process of another user asked for this copy; it is not answered");
        },
        waitMillis))
        << firstOut.text;
    EXPECT_FALSE(firstOut.has(tookOver)) << firstOut.text;
}

// A copy started under another host name, in its own network and with its own runtime folder,
// takes its lock under that host name. It must not stop a start on this machine.
TEST_F(ProgramCopies, ACopyOnAnotherMachineSharingTheHomeStopsNoStartHere) {
    // Another machine: a host name and a network of its own, and a runtime
    // folder of its own; the home, and so the data folder, are this one's.
    const auto other =
        start({QStringLiteral("env"),
               QString::fromStdString("XDG_RUNTIME_DIR=" + makeFolder("other-runtime", 0700)),
               QStringLiteral("unshare"), QStringLiteral("--uts"), QStringLiteral("--net"),
               QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("hostname other-machine && exec \"$0\"")});
    Output otherOut(*other);
    ASSERT_TRUE(waitUntil([&] { return otherOut.has(bound) || !other->running(); }, waitMillis));
    ASSERT_TRUE(otherOut.has(bound)) << otherOut.text;
    // The other copy's lock file is named after "other-machine".
    EXPECT_GT(lockHolder("other-machine"), 0);

    // Finds no lock under this machine's name, so it binds, runs and takes its own lock.
    const auto here = start();
    Output hereOut(*here);
    EXPECT_TRUE(waitUntil([&] { return hereOut.has(bound) || !here->running(); }, waitMillis));
    EXPECT_TRUE(here->running()) << hereOut.text;
    EXPECT_TRUE(hereOut.has(bound)) << hereOut.text;
    EXPECT_FALSE(hereOut.has("already runs")) << hereOut.text;
    EXPECT_GT(lockHolder(), 0);
    EXPECT_TRUE(other->running());
}

}  // namespace
}  // namespace qr

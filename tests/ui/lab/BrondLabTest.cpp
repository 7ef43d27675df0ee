#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/Screens.hpp"
#include "core/AppServices.hpp"
#include "core/AppSettings.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "core/Preferences.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/Hex.hpp"
#include "support/Lab.hpp"
#include "support/LogCapture.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/ScriptedWorker.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"
#include "ui/PointerSteps.hpp"
#include "ui/brond/Brond3Panel.hpp"
#include "ui/brond/BrondPage.hpp"
#include "ui/brond/PanelKey.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/lab/LabApp.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

using namespace qr::test;

const std::string kKey = "LabKey-01234567";
constexpr int waitMillis = 20000;

constexpr std::uint8_t wheelCode = 10;
constexpr std::uint8_t moveEvent = 7;
constexpr std::uint8_t releaseEvent = 3;

// The Brond 3's full display status: the number, two texts of 12 bytes, the
// zone, the screen shown and the LED byte, the rest as the controller fills it.
Bytes displayFrame(std::uint16_t number, const std::string& top, const std::string& bottom,
                   std::uint8_t screen) {
    Bytes body{0};
    putUint(body, number, 2);
    putText(body, top, 12);
    body.push_back(1);
    putText(body, bottom, 12);
    body.insert(body.end(), 12, 0);
    body.push_back(screen);
    body.push_back(0x00);
    body.push_back(0);
    body.push_back(0);  // running
    body.insert(body.end(), 11, 0);
    body.push_back(1);
    return simFrame(DeviceIdentifier::brond3A, OpCode(OpCode::uiStatusV2).code(), body);
}

// The program on the real agent and engine, in the lab network with a
// simulated Brond 3 that answers each release of its wheel with its display
// status; only the cloud account, the favourites and the secret store are
// the screen tests' fakes. Everything is done through the window.
class BrondLab : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(LoginKey::set(kKey));
        installLogin(*sim, {.key = kKey});
        installFileServer(*sim,
                          {.content = showMapFile({{"Stage", {{1, "Intro"}, {2, "Finale"}}}})});
        sim->onFrame(OpCode::tcpAlive,
                     [](const SimFrame& frame) { return std::vector<Bytes>{frame.bytes}; });
        // The wheel's release: the controller shows the value it was left at.
        sim->onFrame(OpCode::brondButton, [](const SimFrame& frame) {
            const Bytes body = frame.body();
            if (body.size() < 4 || body[0] != wheelCode || body[1] != releaseEvent) {
                return std::vector<Bytes>{};
            }
            const auto value = static_cast<std::uint16_t>(body[2] | body[3] << 8);
            return std::vector<Bytes>{
                displayFrame(value, "Colour", "Wheel " + std::to_string(value), 4)};
        });

        services = std::make_unique<AppServices>(makers());
        window = startApplicationWindow(*services);
        settle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        shell = qobject_cast<MainNavigation*>(window->remoteApp().navigator().routeContent(0));
        ASSERT_NE(shell, nullptr);
    }

    void TearDown() override {
        window.reset();
        settle();
        services.reset();
        LoginKey::set(std::nullopt);
    }

    AppServices::Makers makers() {
        return labAppMakers(calls, [this] {
            return AppSettings::load(Preferences(folder.filePath(QStringLiteral("prefs.ini"))),
                                     std::make_shared<MemorySecretStore>());
        });
    }

    Brond3Panel* panel() const {
        QWidget* shown = shell->shownPage();
        BrondPage* page = shown != nullptr ? BrondPage::in(*shown) : nullptr;
        return page != nullptr ? page->brond3Panel() : nullptr;
    }

    // The wheel frames the controller received: (event, value) each.
    std::vector<std::pair<int, int>> wheelFramesAtSim() {
        std::vector<std::pair<int, int>> out;
        for (const SimFrame& frame : sim->frames()) {
            const Bytes body = frame.body();
            if (frame.hasCode(OpCode::brondButton) && body.size() == 4 && body[0] == wheelCode) {
                out.emplace_back(body[1], body[2] | body[3] << 8);
            }
        }
        return out;
    }

    LabHost host{1};
    SimIdentity identity{
        .identifier = DeviceIdentifier::brond3A, .serial = 3003, .name = "Stage desk"};
    HostedSimController sim{host, identity};
    LogCapture log;
    QTemporaryDir folder;
    CallLog calls;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    MainNavigation* shell = nullptr;
};

TEST_F(BrondLab, AWheelDragReachesTheControllerAndItsDisplayComesBackOntoThePanel) {
    const auto device = DeviceCreator::createDevice(identity.identifier, identity.firmwareVersion,
                                                    identity.name, identity.serial,
                                                    host.hostAddress(), {.port = identity.tcpPort});
    ASSERT_NE(device, nullptr);
    services->agent().connectLocal(*device);
    ASSERT_TRUE(waitUntil([&] { return shell->brondTabShown(); }, waitMillis))
        << "the Brond 3 never connected";
    // The rail shows the new entry at the shell's next build.
    settle();

    NavigationEntry& entry = shell->frame().railEntry(1);
    ASSERT_EQ(entry.text(), QStringLiteral("Brond"));
    tap(entry, entry.rect().center());
    ASSERT_NE(panel(), nullptr);
    Brond3Panel& wheelPanel = *panel();
    EXPECT_EQ(wheelPanel.numberText(), QString()) << "no display status yet";
    grabToFile(*window, QStringLiteral("brond-lab-1-connected"));
    sim->clearFrames();

    // Round the wheel from its left over the top, as on the panel tests:
    // moves of 95, 127 and 159, then the release with 159.
    const PanelKey& wheel = *wheelPanel.key("sliderWheel");
    const QPointF centre =
        wheel.area().topLeft() + QPointF(wheelPanel.wheelCentreX(), wheelPanel.wheelCentreY());
    const auto at = [&](double dx, double dy) { return (centre + QPointF(dx, dy)).toPoint(); };
    Pointer pointer(wheelPanel);
    pointer.press(at(-70, 0.2));
    pointer.move(at(-50, -49.8));
    pointer.move(at(0, -69.8));
    pointer.move(at(50, -49.8));
    pointer.release(at(50, -49.8));

    ASSERT_TRUE(waitUntil([&] { return wheelFramesAtSim().size() == 4; }, waitMillis));
    EXPECT_EQ(wheelFramesAtSim(),
              (std::vector<std::pair<int, int>>{
                  {moveEvent, 95}, {moveEvent, 127}, {moveEvent, 159}, {releaseEvent, 159}}));
    ASSERT_TRUE(
        waitUntil([&] { return wheelPanel.numberText() == QStringLiteral("159"); }, waitMillis))
        << "the display status never came back";
    EXPECT_EQ(wheelPanel.topLine(), QStringLiteral("Colour"));
    EXPECT_EQ(wheelPanel.bottomLine(), QStringLiteral("Wheel 159"));
    EXPECT_TRUE(wheelPanel.modeLamp(2).lit()) << "the colour screen lights the colorConf lamp";
    EXPECT_FALSE(wheelPanel.modeLamp(0).lit());
    grabToFile(*window, QStringLiteral("brond-lab-2-display"));
}

}  // namespace
}  // namespace qr

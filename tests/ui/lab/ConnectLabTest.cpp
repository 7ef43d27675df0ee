#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/Screens.hpp"
#include "core/AppServices.hpp"
#include "core/AppSettings.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "core/Preferences.hpp"
#include "core/SecureStorage.hpp"
#include "core/keyring/StoreWaits.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/Lab.hpp"
#include "support/LogCapture.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"
#include "ui/ShownApp.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/connect/DeviceRow.hpp"
#include "ui/dialogs/CustomDialog.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/frame/DialogLineEdit.hpp"
#include "ui/frame/DialogTextField.hpp"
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
// Our items in the test keyring, which with-keyring.sh makes for this test alone.
constexpr const char* service = "Quillon Remote lab tests";
const std::string controllerPassword = "Lamp-42";

// Every wait below is for the engine, the lab network or the secret service;
// generous, as a busy machine may be slow, and well inside the test's limit.
constexpr int waitMillis = 20000;

constexpr QRgb selectedColour = 0xFF7A6188;

// The program's screens on the real controller agent and connection engine,
// in the lab network with one simulated controller that asks for a
// password, and the real secret store; only the cloud account and the
// favourites are the screen tests' fakes. The window is shown as the program
// shows it, and everything is done through its window: taps and key presses.
class ConnectLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (!underWithKeyring()) {
            GTEST_FAIL() << "run through ctest, which starts each test under with-keyring.sh";
        }
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(LoginKey::set(kKey));
        installLogin(*sim, {.key = kKey, .password = controllerPassword});
        // A connected Talvo 11 link gives up after 10 s without input; a
        // real controller answers each alive with one of its own.
        sim->onFrame(OpCode::tcpAlive,
                     [](const SimFrame& frame) { return std::vector<Bytes>{frame.bytes}; });
        ASSERT_TRUE(
            Preferences(preferencesFile()).writeBool(AppSettings::rememberPasswordsKey, true));

        services = std::make_unique<AppServices>(makers());
        window = startApplicationWindow(*services);
        settle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        shell = qobject_cast<MainNavigation*>(navigator().routeContent(0));
        ASSERT_NE(shell, nullptr);
    }

    void TearDown() override {
        window.reset();
        settle();
        services.reset();
        LoginKey::set(std::nullopt);
    }

    QString preferencesFile() const { return folder.filePath(QStringLiteral("preferences.ini")); }

    AppServices::Makers makers() {
        return labAppMakers(calls, [this] {
            return AppSettings::load(Preferences(preferencesFile()),
                                     std::make_shared<SecureStorage>(service));
        });
    }

    Navigator& navigator() const { return window->remoteApp().navigator(); }

    // The simulated controller's row among the discovered devices.
    DeviceRow* stageRow() const { return localRowNamed(*shell, QStringLiteral("Stage")); }

    CustomDialog* passwordDialog() const {
        auto* dialog = navigator().depth() > 1
                           ? qobject_cast<CustomDialog*>(navigator().topContent())
                           : nullptr;
        return dialog != nullptr && dialog->type() == CustomDialogType::password ? dialog : nullptr;
    }

    std::size_t authenticationsAtSim() {
        std::size_t count = 0;
        for (const SimFrame& frame : sim->frames()) {
            if (frame.hasCode(OpCode::tcpAuthenticate)) {
                ++count;
            }
        }
        return count;
    }

    QImage grab(const QString& name) {
        finishAnimations(*window);
        return grabToFile(*window, QStringLiteral("connect-lab-") + name);
    }

    LabHost host{1};
    SimIdentity identity{.identifier = DeviceIdentifier::talvo11A, .serial = 5001, .name = "Stage"};
    HostedSimController sim{host, identity};
    LogCapture log;
    QTemporaryDir folder;
    CallLog calls;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    MainNavigation* shell = nullptr;
};

TEST_F(ConnectLab, ListedControllerAsksForItsPasswordConnectsAndTheSecretStoreKeepsIt) {
    // Nothing to reconnect on a first start: the Connect tab lists what the
    // engine's polling finds on the lab link.
    ASSERT_TRUE(waitUntil([&] { return stageRow() != nullptr; }, waitMillis))
        << "the simulated controller was never listed";
    EXPECT_FALSE(shell->splashShown());
    EXPECT_EQ(shell->tabIndex(), appTab::connect);
    EXPECT_EQ(stageRow()->look().subtitle, QStringLiteral("5001  |  10.99.1.2"));
    EXPECT_FALSE(stageRow()->look().selected);
    grab(QStringLiteral("1-listed"));

    // The tap connects without a password; the refusal is answered once
    // with the remembered one (there is none yet), the second by the dialog.
    DeviceRow& row = *stageRow();
    tap(row, QPoint(row.width() / 3, row.height() / 2));
    ASSERT_TRUE(waitUntil([&] { return passwordDialog() != nullptr; }, waitMillis))
        << "no password dialog; authentications at the controller: " << authenticationsAtSim();
    CustomDialog& dialog = *passwordDialog();
    EXPECT_EQ(dialog.title(), QStringLiteral("Enter remote password"));
    EXPECT_TRUE(shell->passwordDialogOpen());
    EXPECT_EQ(authenticationsAtSim(), 2U);
    EXPECT_EQ(services->notifiers().currentDevice.value(), nullptr);
    grab(QStringLiteral("2-password-dialog"));

    DialogLineEdit& editor = dialog.textField().editor();
    tap(editor, editor.rect().center());
    typeText(editor, QString::fromStdString(controllerPassword));
    EXPECT_EQ(dialog.textField().text(), QString::fromStdString(controllerPassword));
    grab(QStringLiteral("3-password-typed"));
    tap(dialog.confirmButton(), dialog.confirmButton().rect().center());

    ASSERT_TRUE(waitUntil([&] { return services->notifiers().currentDevice.value() != nullptr; },
                          waitMillis))
        << "authentications at the controller: " << authenticationsAtSim();
    const DevicePtr current = services->notifiers().currentDevice.value();
    EXPECT_EQ(current->serial(), 5001);
    EXPECT_EQ(current->name(), "Stage");
    EXPECT_EQ(current->address(), host.hostAddress());
    EXPECT_EQ(authenticationsAtSim(), 3U);
    ASSERT_TRUE(waitUntil([&] { return navigator().depth() == 1; }, waitMillis));
    EXPECT_FALSE(shell->passwordDialogOpen());
    EXPECT_TRUE(shell->deviceConnected());
    EXPECT_EQ(shell->tabIndex(), appTab::home);
    grab(QStringLiteral("4-connected-home"));

    // Back on the Connect tab, the row shows the connected look.
    NavigationEntry* connectEntry = railEntryNamed(*shell, QStringLiteral("Connect"));
    ASSERT_NE(connectEntry, nullptr);
    tap(*connectEntry, connectEntry->rect().center());
    ASSERT_TRUE(waitUntil(
        [&] {
            DeviceRow* shown = stageRow();
            return shown != nullptr && shown->look().selected && !shown->look().connecting;
        },
        waitMillis));
    EXPECT_EQ(shell->tabIndex(), appTab::connect);
    DeviceRow& connected = *stageRow();
    EXPECT_EQ(connected.trailing(), DeviceRow::Trailing::glyph);
    const QImage image = grab(QStringLiteral("5-connected-row"));
    expectColourNear(
        pixelAt(image, connected.mapTo(window.get(), QPoint(6, connected.height() / 2))),
        selectedColour, 2, "connected row");
    EXPECT_NE(services->notifiers().currentDevice.value(), nullptr) << "still connected";

    // Typed before the controller accepted it, the password went to the
    // secret service under the serial; a store of its own reads it back. The
    // connect does not wait for that write, so the read waits for it.
    SecureStorage fresh(service);
    EXPECT_TRUE(waitUntil([&] { return readNow(fresh, "5001") == controllerPassword; }, waitMillis))
        << "the typed password never reached the secret service";
    EXPECT_GE(expectNoFileHolds(folder.path(), controllerPassword), 1)
        << "the preferences file is there and holds no password";
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(controllerPassword), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace qr

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/RealServices.hpp"
#include "app/Screens.hpp"
#include "core/AppServices.hpp"
#include "core/AppSettings.hpp"
#include "core/Preferences.hpp"
#include "device/protocol/BuildSettings.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/LabWorld.hpp"
#include "support/LogCapture.hpp"
#include "support/Wait.hpp"
#include "ui/PointerSteps.hpp"
#include "ui/SceneSteps.hpp"
#include "ui/ShownApp.hpp"
#include "ui/brond/Brond3Panel.hpp"
#include "ui/brond/BrondPage.hpp"
#include "ui/brond/BrondPanelView.hpp"
#include "ui/brond/PanelKey.hpp"
#include "ui/connect/ConnectPage.hpp"
#include "ui/connect/DeviceRow.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/GlyphButton.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/dialogs/CustomDialog.hpp"
#include "ui/dialogs/DialogButton.hpp"
#include "ui/frame/DialogTextField.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/home/HomePage.hpp"
#include "ui/home/ZoneCard.hpp"
#include "ui/home/ZoneScenesPage.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/lab/LabApp.hpp"
#include "ui/scene/CurrentColourIcon.hpp"
#include "ui/scene/MainTab.hpp"
#include "ui/scene/PanelTabBar.hpp"
#include "ui/scene/ScenePanel.hpp"
#include "ui/scene/VerticalSlider.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/ReconnectSplash.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/wheels/ColourTab.hpp"
#include "ui/wheels/ColourWheel.hpp"

namespace qr {
namespace {

using namespace qr::test;

// Records every reconnect splash the program shows, from before the program
// starts, and what held when it went: a quick reconnect can be over before
// the test looks, so the splash is asserted as seen, never as shown at one
// instant. Its first frame is grabbed on the turn after it appears.
class SplashRecorder : public QObject {
public:
    SplashRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    ~SplashRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    SplashRecorder(const SplashRecorder&) = delete;
    SplashRecorder& operator=(const SplashRecorder&) = delete;

    // Forgets what was seen; `probe` is asked when a splash goes.
    void reset(std::function<bool()> probe = {}) {
        shownCount_ = 0;
        probe_ = std::move(probe);
        probeHeldWhenGone_.reset();
    }
    int shownCount() const { return shownCount_; }
    // What the probe said when the last splash went; none while none went.
    std::optional<bool> probeHeldWhenGone() const { return probeHeldWhenGone_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* splash = qobject_cast<ReconnectSplash*>(watched)) {
                if (++shownCount_ == 1) {
                    QTimer::singleShot(0, this, [shown = QPointer<ReconnectSplash>(splash)] {
                        if (shown != nullptr && shown->isVisible()) {
                            grabToFile(*shown->window(), QStringLiteral("e2e-6-splash"));
                        }
                    });
                }
                connect(splash, &QObject::destroyed, this, [this] {
                    if (probe_) {
                        probeHeldWhenGone_ = probe_();
                    }
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int shownCount_ = 0;
    std::function<bool()> probe_;
    std::optional<bool> probeHeldWhenGone_;
};

// Every wait is for the engine, the lab network, the secret service or the
// browser engine: generous, as a busy machine may be slow.
constexpr int waitMillis = 30000;
// How long a wait that failed goes on, for the failure's message only: past
// the program's own deadlines of the same length.
constexpr int lateReportMillis = 15000;

// The program with its own services and every screen, started and ended as
// its main does, in a lab of simulated controllers and cloud test servers.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        world.trustInThisProcess();
        // The sign-in window's browser engine trusts the lab's certificate
        // by its key; it reads the flags when it first starts.
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                flags + " --ignore-certificate-errors-spki-list=" +
                    QByteArray::fromStdString(world.certificate().publicKeyPin()));
        ASSERT_TRUE(folder.isValid());
        const std::filesystem::path settingsFile =
            std::filesystem::path(folder.path().toStdString()) / "build-settings.ini";
        world.writeBuildSettings(settingsFile);
        BuildSettings::loadFile(settingsFile);
        ASSERT_TRUE(LoginKey::loadConfigured());
        // The passwords a user confirms are remembered (the Settings switch).
        ASSERT_TRUE(Preferences().writeBool(AppSettings::rememberPasswordsKey, true));
    }

    void TearDown() override {
        stopProgram();
        LoginKey::set(std::nullopt);
        // No secret of the run in any line the program logged.
        for (const std::string& line : log.lines()) {
            for (const std::string& secret : secrets()) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }

    // The controller's password, the login key, the client secret and every
    // token and code the identity service handed out.
    std::vector<std::string> secrets() {
        std::vector<std::string> out{world.controllerPassword(), world.loginKey(),
                                     world.cloudSettings().clientSecret};
        for (const QJsonObject& request : world.cloudServer().requests()) {
            const QJsonObject issued = request.value(QLatin1String("issued")).toObject();
            for (const char* kind : {"at", "rt", "code"}) {
                const QString value = issued.value(QLatin1String(kind)).toString();
                if (!value.isEmpty()) {
                    out.push_back(value.toStdString());
                }
            }
        }
        return out;
    }

    // `beforeScreens` runs once the services exist, before any screen starts.
    void startProgram(const std::function<void()>& beforeScreens = {}) {
        services = std::make_unique<AppServices>(
            realServiceMakers(QStringLiteral(QR_WEB_VIEW_HELPER_PATH)));
        if (beforeScreens) {
            beforeScreens();
        }
        window = startApplicationWindow(*services);
        settle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        shell = qobject_cast<MainNavigation*>(navigator().routeContent(0));
        ASSERT_NE(shell, nullptr);
    }

    // As the program ends: the window and its screens, then the services.
    void stopProgram() {
        window.reset();
        settle();
        services.reset();
        settle();
        shell = nullptr;
    }

    Navigator& navigator() const { return window->remoteApp().navigator(); }
    AppStateNotifiers& notifiers() const { return services->notifiers(); }

    QImage grab(const QString& name) {
        finishAnimations(*window);
        settle();
        return grabToFile(*window, QStringLiteral("e2e-") + name);
    }

    template <typename Page>
    Page* shownPage() const {
        QWidget* shown = shell->shownPage();
        return shown != nullptr ? Page::in(*shown) : nullptr;
    }

    DeviceRow* localRow(const std::string& name) const {
        return localRowNamed(*shell, QString::fromStdString(name));
    }

    void tapRail(const QString& text) {
        NavigationEntry* entry = railEntryNamed(*shell, text);
        ASSERT_NE(entry, nullptr) << text.toStdString();
        tap(*entry, entry->rect().center());
        settle();
    }

    template <typename Dialog>
    Dialog* topDialog() const {
        return navigator().depth() > 1 ? qobject_cast<Dialog*>(navigator().topContent()) : nullptr;
    }

    bool connectedTo(const std::string& name) const {
        const DevicePtr& device = notifiers().currentDevice.value();
        return device && device->name() == name;
    }

    // What the program logged, for a failure's message.
    std::string logText() const {
        std::string text;
        for (const std::string& line : log.lines()) {
            text += line + "\n";
        }
        return text;
    }

    // What the cloud test server answered so far, in order ("authorize 302,
    // token 200"): how far a sign-in got that never completed.
    std::string cloudRequests() {
        std::string text;
        for (const QJsonObject& request : world.cloudServer().requests()) {
            text += (text.empty() ? "" : ", ") +
                    request.value(QLatin1String("route")).toString().toStdString() + " " +
                    std::to_string(request.value(QLatin1String("status")).toInt());
        }
        return text.empty() ? "none" : text;
    }

    static void tapCentre(QWidget& widget) { tap(widget, widget.rect().center()); }

    // The widget a tap on the centre of `widget` reaches, and whether it is
    // that one, shown and enabled.
    static std::string whatATapMeets(QWidget& widget) {
        QWidget* top = widget.window();
        QWidget* hit = top->childAt(widget.mapTo(top, widget.rect().center()));
        std::string text =
            hit == nullptr ? std::string("no widget") : std::string(hit->metaObject()->className());
        const bool itself = hit != nullptr && (hit == &widget || widget.isAncestorOf(hit));
        text += itself ? " (the button" : " (not the button";
        text += widget.isVisible() ? ", shown" : ", hidden";
        text += widget.isEnabled() ? ", enabled)" : ", disabled)";
        return text;
    }

    // How many of this process's children run a program whose name starts
    // with `name` (the kernel keeps 15 characters of it).
    static int runningChildren(const std::string& name) {
        int count = 0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream children(task.path() / "children");
            for (long pid = 0; children >> pid;) {
                std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
                std::string command;
                std::getline(comm, command);
                if (command.rfind(name, 0) == 0) {
                    ++count;
                }
            }
        }
        return count;
    }

    static std::string joined(const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) {
            text += (text.empty() ? "" : ", ") + part;
        }
        return text;
    }

    LabWorld world;
    LogCapture log;
    QTemporaryDir folder;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> window;
    MainNavigation* shell = nullptr;
    SplashRecorder splashes;
};

// The dimmer the Talvo 11 family keeps, from the percent a slider shows.
int talvoDimmerOf(int percent) {
    return static_cast<int>(std::lround(percent * 65535.0 / 100.0));
}

int percentShown(const VerticalSlider& slider) {
    QString text = slider.valueText();
    text.chop(1);
    return text.toInt();
}

TEST_F(EndToEnd, FindConnectPlayWithAControllerAndComeBackToTheLastOneAfterARestart) {
    startProgram();
    LabController& stage = world.controllerOf(DeviceIdentifier::talvo11A);
    LabController& foyer = world.controllerOf(DeviceIdentifier::brond3A);

    // A first start: nothing to reconnect; the Connect tab lists what the
    // engine's polling finds in the lab.
    EXPECT_FALSE(shell->splashShown());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (std::size_t i = 0; i < world.controllerCount(); ++i) {
                if (localRow(world.controller(i).name()) == nullptr) {
                    return false;
                }
            }
            return true;
        },
        waitMillis))
        << "not every simulated controller was listed";
    grab(QStringLiteral("1-connect"));

    // The Talvo 11 asks for its password; the dialog takes it.
    tapCentre(*localRow(stage.name()));
    ASSERT_TRUE(waitUntil([&] { return topDialog<CustomDialog>() != nullptr; }, waitMillis))
        << "no password dialog";
    CustomDialog& dialog = *topDialog<CustomDialog>();
    DialogLineEdit& editor = dialog.textField().editor();
    tapCentre(editor);
    typeText(editor, QString::fromStdString(world.controllerPassword()));
    tapCentre(dialog.confirmButton());
    ASSERT_TRUE(waitUntil([&] { return connectedTo(stage.name()); }, waitMillis));

    // The first connection makes every scene a favourite: the Home page
    // shows a card for each zone.
    ASSERT_TRUE(waitUntil(
        [&] {
            HomePage* home = shownPage<HomePage>();
            return home != nullptr && home->shownCards().size() == stage.setup().zones.size();
        },
        waitMillis))
        << "the Home page never showed the zones";
    grab(QStringLiteral("2-home"));

    // A zone's page from the rail, and its playing scene in the panel.
    const LabZone& zone = stage.setup().zones.front();
    ASSERT_TRUE(waitUntil([&] { return shell->frame().zoneEntryCount() > 0; }, waitMillis));
    NavigationEntry& zoneEntry = shell->frame().zoneEntry(0);
    EXPECT_EQ(zoneEntry.text(), QString::fromStdString(zone.name));
    tapCentre(zoneEntry);
    ASSERT_TRUE(waitUntil(
        [&] {
            ZoneScenesPage* page = shownPage<ZoneScenesPage>();
            return page != nullptr && page->card() != nullptr && page->card()->activeTile();
        },
        waitMillis))
        << "the zone page never showed its playing scene";
    ZoneCard& card = *shownPage<ZoneScenesPage>()->card();
    grab(QStringLiteral("3-zone"));
    tapCentre(card.editIcon());
    ASSERT_TRUE(
        waitUntil([&] { return qobject_cast<ScenePanel*>(navigator().topContent()); }, waitMillis));
    ScenePanel& panel = *qobject_cast<ScenePanel*>(navigator().topContent());
    const int sceneIndex = panel.scene().sceneIndex;
    EXPECT_EQ(sceneIndex, 2) << "the scene that plays in the lab's first zone";
    auto& main = *qobject_cast<MainTab*>(panel.tabBar().tabs().front().view);
    test::finishAnimations(panel);
    settle();

    // Each value the screen shows reaches the controller.
    dragTrack(main.dimmerSlider(), 300, -150, 5);
    const int dimmer = percentShown(main.dimmerSlider());
    ASSERT_TRUE(waitUntil([&] { return stage.sceneDimmer(sceneIndex) == talvoDimmerOf(dimmer); },
                          waitMillis))
        << "the controller's dimmer never became " << dimmer << " %";

    dragTrack(*main.hueSlider(), 300, -120, 4);
    ASSERT_TRUE(waitUntil(
        [&] { return stage.sceneColour(sceneIndex) == (main.colourIcon()->colour() & 0xFFFFFF); },
        waitMillis))
        << "the controller's colour never became the hue's";
    dragTrack(*main.saturationSlider(), 100, 150, 3);
    ASSERT_TRUE(waitUntil(
        [&] { return stage.sceneColour(sceneIndex) == (main.colourIcon()->colour() & 0xFFFFFF); },
        waitMillis))
        << "the controller's colour never became the saturation's";
    grab(QStringLiteral("4-panel-main"));

    tap(panel.tabBar(), panel.tabBar().buttonRect(1).center());
    test::finishAnimations(panel);
    settle();
    auto& colourTab = *qobject_cast<ColourTab*>(panel.tabBar().tabs()[1].view);
    ColourWheel& wheel = colourTab.wheel();
    const QPoint centre = wheel.rect().center();
    Pointer pointer(wheel);
    pointer.press(centre + QPoint(0, -40));
    pointer.move(centre + QPoint(30, -80));
    pointer.move(centre + QPoint(80, -60));
    pointer.release(centre + QPoint(80, -60));
    ASSERT_TRUE(waitUntil(
        [&] { return stage.sceneColour(sceneIndex) == (colourTab.currentColour() & 0xFFFFFF); },
        waitMillis))
        << "the controller's colour never became the wheel's";
    grab(QStringLiteral("5-panel-colour"));

    // Pause, then reset: the controller plays, pauses and forgets the levels.
    ASSERT_TRUE(panel.showPause());
    tapCentre(panel.playPauseButton());
    ASSERT_TRUE(
        waitUntil([&] { return stage.sceneState(sceneIndex) == SceneState::paused; }, waitMillis));
    ASSERT_TRUE(waitUntil([&] { return panel.resetButton().isEnabled(); }, waitMillis))
        << "the changed scene never came back as modified";
    tapCentre(panel.resetButton());
    ASSERT_TRUE(waitUntil([&] { return !stage.sceneDimmer(sceneIndex).has_value(); }, waitMillis))
        << "the reset never reached the controller";
    tapCentre(panel.frame().topBar().backButton());
    settle();
    EXPECT_EQ(navigator().depth(), 1);

    // A tap on the connected row disconnects; another controller connects.
    tapRail(QStringLiteral("Connect"));
    ASSERT_NE(localRow(stage.name()), nullptr);
    tapCentre(*localRow(stage.name()));
    ASSERT_TRUE(
        waitUntil([&] { return notifiers().currentDevice.value() == nullptr; }, waitMillis));
    ASSERT_TRUE(waitUntil([&] { return localRow(foyer.name()) != nullptr; }, waitMillis));
    tapCentre(*localRow(foyer.name()));
    ASSERT_TRUE(waitUntil([&] { return connectedTo(foyer.name()); }, waitMillis));
    ASSERT_TRUE(waitUntil([&] { return shell->brondTabShown(); }, waitMillis));

    // The program ends and starts again: the splash covers the reconnect to
    // the last controller.
    // At a start the reconnect is asked twice, once for the start and once
    // for the first count of the network's interfaces, and the second connect
    // may replace a first one that has already made the controller current:
    // the splash goes when the controller first became current, which may be
    // seen only once the second connect is under way. So what is asked when
    // the splash goes is whether it had become current by then.
    stopProgram();
    bool foyerBecameCurrent = false;
    Subscription watchingCurrent;
    splashes.reset([&] { return foyerBecameCurrent; });
    startProgram([&] {
        watchingCurrent = notifiers().currentDevice.addListener([&] {
            if (connectedTo(foyer.name())) {
                foyerBecameCurrent = true;
            }
        });
    });
    // The splash goes at the shell's next build after the device became
    // current, and the rail gains the Brond entry at a build of its own.
    ASSERT_TRUE(waitUntil(
        [&] {
            return connectedTo(foyer.name()) && splashes.probeHeldWhenGone().has_value() &&
                   railEntryNamed(*shell, QStringLiteral("Brond")) != nullptr;
        },
        waitMillis))
        << "the program never reconnected to " << foyer.name();
    EXPECT_EQ(splashes.shownCount(), 1);
    EXPECT_EQ(splashes.probeHeldWhenGone(), std::optional<bool>(true))
        << "the splash went before the last controller had become current\n"
        << logText();

    // The Brond 3 panel: a wheel turn and a key reach the controller.
    tapRail(QStringLiteral("Brond"));
    ASSERT_TRUE(waitUntil(
        [&] {
            BrondPage* page = shownPage<BrondPage>();
            return page != nullptr && page->brond3Panel() != nullptr;
        },
        waitMillis));
    Brond3Panel& brond = *shownPage<BrondPage>()->brond3Panel();
    foyer.sim().clearFrames();
    const PanelKey& wheelKey = *brond.key("sliderWheel");
    const QPointF wheelCentre =
        wheelKey.area().topLeft() + QPointF(brond.wheelCentreX(), brond.wheelCentreY());
    const auto at = [&](double dx, double dy) { return (wheelCentre + QPointF(dx, dy)).toPoint(); };
    Pointer onPanel(brond);
    onPanel.press(at(-70, 0.2));
    onPanel.move(at(-50, -49.8));
    onPanel.move(at(0, -69.8));
    onPanel.release(at(0, -69.8));
    const PanelKey& undo = *brond.key("undo");
    tap(brond, undo.area().center().toPoint());
    const auto buttonFrames = [&](std::uint8_t code) {
        std::vector<std::pair<int, int>> out;
        for (const SimFrame& frame : foyer.sim().frames()) {
            const Bytes body = frame.body();
            if (frame.hasCode(OpCode::brondButton) && body.size() == 4 && body[0] == code) {
                out.emplace_back(body[1], body[2] | body[3] << 8);
            }
        }
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return !buttonFrames(5).empty(); }, waitMillis));
    // The wheel's moves (7) and its release (3) with the last value; the key's click (1).
    EXPECT_EQ(buttonFrames(10), (std::vector<std::pair<int, int>>{{7, 95}, {7, 127}, {3, 127}}));
    EXPECT_EQ(buttonFrames(5).front().first, 1);
    grab(QStringLiteral("7-brond3"));
}

TEST_F(EndToEnd, SignInThroughTheSettingsPageListsTheAccountsSite) {
    startProgram();
    const LabWorld::CloudAccount& account = LabWorld::cloudAccount();
    const auto openSettings = [&]() -> SettingsPage* {
        QWidget* shellPage = shell->shownPage();
        PageTopBar* bar = shellPage != nullptr ? shellPage->findChild<PageTopBar*>() : nullptr;
        if (bar == nullptr) {
            return nullptr;
        }
        tapCentre(bar->settingsButton());
        waitUntil([&] { return qobject_cast<SettingsPage*>(navigator().topContent()); },
                  waitMillis);
        return qobject_cast<SettingsPage*>(navigator().topContent());
    };
    QPointer<SettingsPage> settings = openSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->cloudSignedIn());
    grab(QStringLiteral("8-settings-signed-out"));

    // The real sign-in window goes to the identity service and comes back
    // with the account; the settings page closes with the window. What the
    // account reports on the way, and what the tap met, is kept for a
    // failure to tell a sign-in that never started from one that stuck.
    std::vector<std::string> accessStates;
    CloudAccount& cloud = services->cloudAgent();
    cloud.onAccessState = [&accessStates, shellsOwn = cloud.onAccessState](UserAccessState state) {
        accessStates.emplace_back(state.name());
        if (shellsOwn) {
            shellsOwn(state);
        }
    };
    const std::string tapMet = whatATapMeets(settings->signInButton());
    tapCentre(settings->signInButton());
    const auto signedIn = [&] { return notifiers().cloudSignedIn.value(); };
    if (!waitUntil(signedIn, waitMillis)) {
        // The program's own deadlines on the way (the window's opening, the
        // helper's wait for an answer, each transfer) are as long as this
        // wait, so a step they bound has not told of its end yet: the log is
        // taken once they have passed, and a sign-in that completes meanwhile
        // was slow rather than stuck.
        QElapsedTimer late;
        late.start();
        const bool completedLate = waitUntil(signedIn, lateReportMillis);
        FAIL() << "the sign-in never completed within " << waitMillis << " ms"
               << (completedLate ? "; it did " + std::to_string(late.elapsed()) + " ms later"
                                 : "; nor " + std::to_string(lateReportMillis) + " ms later")
               << "; the cloud server's answers: " << cloudRequests() << "; the tap on Sign In met "
               << tapMet << "; the account reported "
               << (accessStates.empty() ? std::string("nothing") : joined(accessStates))
               << "; web view helpers running: " << runningChildren("quillon-remote-") << "\n"
               << logText();
    }
    ASSERT_TRUE(waitUntil([&] { return navigator().depth() == 1; }, waitMillis));
    settle();
    EXPECT_EQ(settings, nullptr) << "the settings page closed with the sign-in window";
    EXPECT_GT(secrets().size(), 3u) << "the tokens the sign-in got are looked for in the log too";

    settings = openSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->cloudSignedIn());
    EXPECT_EQ(settings->userName().text(), QString::fromStdString(account.displayName));
    EXPECT_EQ(settings->userEmail().text(), QString::fromStdString(account.email));
    grab(QStringLiteral("9-settings-signed-in"));
    tapCentre(settings->frame().topBar().backButton());
    settle();

    // The Connect tab's cloud section lists the account's device.
    tapRail(QStringLiteral("Connect"));
    ASSERT_TRUE(waitUntil(
        [&] {
            ConnectPage* page = shownPage<ConnectPage>();
            if (page == nullptr) {
                return false;
            }
            for (DeviceRow* row : page->rows(ConnectPage::Section::cloud)) {
                if (row->look().name == QString::fromStdString(account.deviceName)) {
                    return true;
                }
            }
            return false;
        },
        waitMillis))
        << "the cloud section never listed " << account.deviceName;
    grab(QStringLiteral("10-connect-cloud"));
}

}  // namespace
}  // namespace qr

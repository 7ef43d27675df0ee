/*
 * Drives the Brond page of the remote app through touches and status reports and checks what it
 * sends and shows. Each test builds a Brond 1, 3 or 5 device, or a Talvo one, and hands it to the
 * fake services as the current device. It opens the framed page in a bare window and acts on the
 * panel keys with pointer helpers. A manual scheduler supplies every timer step, so hold
 * thresholds are reached only when the test advances it. The calls the fakes record, the panel's
 * lamp marks and grabbed pixels are compared with expected values. The last group runs the same
 * page inside the shell, and a subclass swaps in the scripted agent so reports pass through the
 * worker.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Screens.hpp"
#include "device/model/DeviceClasses.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/ManualScheduler.hpp"
#include "support/ScriptedWorker.hpp"
#include "ui/LampMarks.hpp"
#include "ui/PointerSteps.hpp"
#include "ui/ShownApp.hpp"
#include "ui/brond/Brond1Panel.hpp"
#include "ui/brond/Brond3Panel.hpp"
#include "ui/brond/Brond5Panel.hpp"
#include "ui/brond/BrondPage.hpp"
#include "ui/brond/PanelKey.hpp"
#include "ui/frame/ColourDot.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/settings/SettingsPage.hpp"
#include "ui/shell/MainNavigation.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

using test::CallLog;
using test::FakeServices;
using test::Pointer;
using Kind = BrondPage::PanelKind;

// Expected colour of a lit lamp in grabbed images; pixels are compared with a tolerance of 40 per
// channel, so antialiasing at the lamp's centre does not fail the test.
constexpr QRgb lampColour = 0xFF006EFF;

// Turns the creator's unique_ptr into the DevicePtr the agent and notifiers take; every device
// helper below goes through it.
DevicePtr made(std::unique_ptr<Device> device) {
    return DevicePtr(std::move(device));
}

// The Brond 1 device is the only one made without the port option; the other three pass port 2431.
DevicePtr brond1Device() {
    return made(DeviceCreator::createDevice(DeviceIdentifier::brondU1, 3, "Hall panel", 815,
                                            Ipv4Address(192, 168, 1, 70)));
}

DevicePtr brond3Device() {
    return made(DeviceCreator::createDevice(DeviceIdentifier::brond3A, 9, "Stage desk", 3003,
                                            Ipv4Address(192, 168, 1, 71), {.port = 2431}));
}

DevicePtr brond5Device() {
    return made(DeviceCreator::createDevice(DeviceIdentifier::brond5A, 90, "Bar wall", 5005,
                                            Ipv4Address(192, 168, 1, 72), {.port = 2431}));
}

DevicePtr talvo10Device() {
    return made(DeviceCreator::createDevice(DeviceIdentifier::talvo10A, 12, "Talvo", 4711,
                                            Ipv4Address(192, 168, 1, 50), {.port = 2431}));
}

// Gives the test write access to the Brond 1 state the panel reads its lamps from. It is only
// called with Brond 1 devices, since the reference dynamic_cast throws std::bad_cast for any other
// type.
Brond1PanelState& panelFields(const DevicePtr& device) {
    return dynamic_cast<Brond1Device&>(*device).panelState();
}

// Builds a Brond 3 display status. A null screen code stands for a report with no mode, and the
// LED defaults to off so most cases leave the centre lamp dark.
std::shared_ptr<const UiStatusV2RXMessage> display(std::uint16_t number, std::string top,
                                                   std::string bottom,
                                                   std::optional<ScreenCode> screen,
                                                   LedStatus led = LedStatus::off) {
    UiStatusV2RXMessage::Fields fields;
    fields.displayNumber = number;
    fields.firstDisplayText = std::move(top);
    fields.secondDisplayText = std::move(bottom);
    fields.screenCode = screen;
    fields.ledStatus = led;
    return std::make_shared<UiStatusV2RXMessage>(DeviceIdentifier::brond3A, std::move(fields));
}

// Builds a Brond 5 status whose lit scene may be absent; the colour defaults to black, which the
// lamp test uses to tell a report without a colour from one with it.
std::shared_ptr<const Brond5StatusRXMessage> brond5Status(
    std::optional<Brond5StatusRXMessage::LitScene> lit, std::uint8_t red = 0,
    std::uint8_t green = 0, std::uint8_t blue = 0) {
    return std::make_shared<Brond5StatusRXMessage>(
        Brond5StatusRXMessage::Fields{.litScene = lit, .red = red, .green = green, .blue = blue});
}

using test::marks;

// Formats a Brond 1 button call the way the fake agent logs it, so expected calls can be compared
// as plain strings.
std::string brond1Line(std::string_view scene, std::string_view other, int value) {
    return "sendBrond1Button(" + std::string(scene) + ", " + std::string(other) + ", " +
           std::to_string(value) + ")";
}

// The line every Brond 1 release sends: no scene, no other button, value 255. Key presses and
// dimmer moves are each followed by it.
const std::string b1Release = brond1Line("noSceneButton", "noButton", 255);

// Formats a Brond 3 or Brond 5 button call as logged. The value defaults to 0 because only the
// wheel and the ring carry one.
std::string button(std::string_view event, int code, int value = 0) {
    return "sendBrondButton(" + std::string(event) + ", " + std::to_string(code) + ", " +
           std::to_string(value) + ")";
}

// The page in a window of the test's own (no shell), on the fakes and a
// clock that only the test moves. At 1024 x 600 the panel's box is 874 x 480
// at (72, 5) of the page, and the picture in it 348.53 x 480 from x 262.73.
class BrondPageTest : public ::testing::Test {
protected:
    // The agent kind is a parameter so the scripted subclass can reuse every helper here with a
    // worker behind the agent.
    explicit BrondPageTest(FakeServices::Agent agent = FakeServices::Agent::fake) : fakes(agent) {}

    // The column has no margins, so the framed page fills the whole window. AppLayout is a shared
    // instance, and it is set here for height 600 so every test starts in the same layout mode
    // whatever an earlier test left.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        window->resize(1024, 600);
        AppLayout::instance().updateFromWindowHeight(600);
    }

    // The window goes first, then the event loop settles, so nothing the page queued while being
    // torn down runs in a later test.
    void TearDown() override {
        window.reset();
        test::settle();
    }

    AppStateNotifiers& notifiers() { return fakes.notifiers(); }

    // The panel flag is set for any non-null device, the Talvo one included, so the page's choice
    // of panel must come from the device itself. Settling lets the page react to the notifier
    // before the test checks it.
    void connect(const DevicePtr& device) {
        fakes.agent().setDevice(device);
        fakes.agent().brondPanel = device != nullptr;
        notifiers().currentDevice.setValue(device);
        test::settle();
    }

    // The page pointer is taken from the frame before ownership is released. addWidget reparents
    // the frame to the window, which then deletes it in TearDown. The calls are cleared at the end
    // so a test sees only what its own actions sent.
    BrondPage& open() {
        std::unique_ptr<PageFrame> framed = BrondPage::makeFramed(scheduler);
        page = BrondPage::in(*framed);
        column->addWidget(framed.release());
        test::showAndWait(*window);
        test::settle();
        fakes.clearCalls();
        return *page;
    }

    // Returns the calls since the last take and empties the log, so each expectation covers one
    // action.
    CallLog takeCalls() {
        CallLog calls = fakes.calls();
        fakes.clearCalls();
        return calls;
    }

    BrondPanelView& panel() const { return *page->panel(); }
    // A missing key is reported with its name, so a renamed key points straight at the failing
    // lookup.
    PanelKey& key(std::string_view name) const {
        PanelKey* found = panel().key(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    void tapKey(std::string_view name) {
        PanelKey& k = key(name);
        test::tap(k, k.rect().center());
    }
    // Positions in the panel's coordinates go through the window, so that
    // Qt finds the touch area there as it would for a real pointer.
    void tapAt(QPoint onPanel) { test::tap(panel(), onPanel); }
    // The long press keeps the pointer down while the callback runs. Each step advances the manual
    // clock and then settles, so a timer due inside the step fires before the next one. The lift
    // comes only after the last step.
    void holdKey(std::string_view name, const std::vector<std::int64_t>& steps) {
        PanelKey& k = key(name);
        test::longPress(k, k.rect().center(), [&] {
            for (const std::int64_t millis : steps) {
                scheduler.advance(millis);
                test::settle();
            }
        });
    }

    // Resizes the window and tells AppLayout the new height, then returns the mode's name for
    // SCOPED_TRACE. The name is read as Latin-1 with its explicit size, because a string_view need
    // not end in a null.
    QString useLayout(int height) {
        window->resize(1024, height);
        AppLayout::instance().updateFromWindowHeight(height);
        test::settle();
        const std::string_view name = AppLayout::instance().layoutType().name();
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }

    // Declared before the scheduler and the window, so it is built first and destroyed last; the
    // page the window holds outlives none of the fakes it uses.
    FakeServices fakes;
    // Timers of the page run only when a test calls advance, which makes hold and ultra-long
    // thresholds exact.
    test::ManualScheduler scheduler;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* column = nullptr;
    // Points into the window's widget tree and is owned there; it is set by open and stays null
    // until then.
    BrondPage* page = nullptr;
};

// ---- The page ----

TEST_F(BrondPageTest, ShowsThePanelOfTheConnectedDevicesType) {
    // One opened page is reused for every case, so each connect also checks that switching the
    // device replaces the panel, down to none.
    struct Case {
        const char* what;
        DevicePtr device;
        Kind kind;
        QString title;
    };
    const Case cases[] = {
        {"no device", nullptr, Kind::none, QStringLiteral("No device connected")},
        {"Brond 1", brond1Device(), Kind::brond1, QStringLiteral("Hall panel")},
        {"Brond 3", brond3Device(), Kind::brond3, QStringLiteral("Stage desk")},
        {"Brond 5", brond5Device(), Kind::brond5, QStringLiteral("Bar wall")},
        {"another family", talvo10Device(), Kind::none, QStringLiteral("Talvo")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.device);
        EXPECT_EQ(page->panelKind(), c.kind);
        EXPECT_EQ(page->panel() != nullptr, c.kind != Kind::none);
        EXPECT_EQ(page->title(), c.title);
        EXPECT_EQ(page->frame()->values().title, c.title);
    }
    // The bar is read after the last case, the Talvo device, so the settings button also shows
    // when no panel does.
    const PageBarValues& bar = page->frame()->values();
    EXPECT_TRUE(bar.showSettings);
    EXPECT_FALSE(bar.showBack);
    EXPECT_FALSE(bar.showRefresh);
    EXPECT_FALSE(bar.showUsers);
    EXPECT_TRUE(takeCalls().empty()) << "showing sends nothing";
}

TEST_F(BrondPageTest, ThePanelStandsInItsBoxAndThePictureIsFittedIntoIt) {
    connect(brond3Device());
    open();
    // Worked for 600: the box is 874 x 480 and the picture keeps its 348.53 : 480 shape. It takes
    // the full height, and (874 − 348.53) / 2 = 262.73 centres it. At 800 the same shape at height
    // 600 gives width 435.67 and x = (874 − 435.67) / 2 = 219.17.
    struct Case {
        int windowHeight;
        QRect box;
        QRectF picture;
    };
    // Both boxes are wider than the pictures: as tall as the box, centred
    // across it.
    const Case cases[] = {
        {600, {72, 5, 874, 480}, {262.73333333333335, 0, 348.53333333333336, 480}},
        {800, {72, 45, 874, 600}, {219.16666666666666, 0, 435.66666666666669, 600}},
    };
    for (const Case& c : cases) {
        const QString mode = useLayout(c.windowHeight);
        SCOPED_TRACE(mode.toStdString());
        EXPECT_EQ(panel().geometry(), c.box);
        const QRectF picture = panel().pictureRect();
        EXPECT_NEAR(picture.x(), c.picture.x(), 1e-9);
        EXPECT_NEAR(picture.y(), c.picture.y(), 1e-9);
        EXPECT_NEAR(picture.width(), c.picture.width(), 1e-9);
        EXPECT_NEAR(picture.height(), c.picture.height(), 1e-9);
    }
    // A tall space: as wide as the panel, centred up and down; the keys move
    // with the picture.
    Brond3Panel tall(scheduler);
    // At 300 x 600 the width limits: 300 / (348.53 / 480) ≈ 413.16 tall and (600 − 413.16) / 2 ≈
    // 93.42 from the top. The ok key's x of 150 is the middle of 300, and its y sits 0.255 of the
    // picture's height below the picture's top.
    tall.resize(300, 600);
    tall.show();
    test::settle();
    EXPECT_NEAR(tall.pictureRect().y(), 93.42004590665647, 1e-9);
    EXPECT_NEAR(tall.pictureRect().height(), 413.15990818668706, 1e-9);
    const QRectF ok = tall.key("ok")->area();
    EXPECT_NEAR(ok.x(), 150, 1e-9);
    EXPECT_NEAR(ok.y(), 93.42004590665647 + 0.255 * 413.15990818668706, 1e-9);
}

TEST_F(BrondPageTest, KeepsTheLastStatusOfEachKindItWasGiven) {
    // The Brond 5 status is set before open, so the page must read the notifier's current value
    // when it starts and not only on change.
    connect(brond5Device());
    // Reported before the page opened: taken at its start.
    notifiers().lastDeviceStatus.setValue(
        brond5Status(std::pair(LedScene::ledScene2, LedSceneType::ledSceneNumber), 255, 128, 0));
    open();
    ASSERT_NE(page->brond5Status(), nullptr);
    EXPECT_EQ(page->brond5LedColour(), QColor(255, 128, 0));
    EXPECT_EQ(page->brond3Status(), nullptr);

    // Screen 42 with a dimmer screen code; the same pointer is expected back, so the page keeps
    // the shared message rather than a copy of its fields.
    const auto shown = display(42, "Scene", "Dimmer", ScreenCode::dimmer);
    notifiers().lastDeviceStatus.setValue(shown);
    test::settle();
    EXPECT_EQ(page->brond3Status(), shown);
    EXPECT_EQ(page->brond5LedColour(), QColor(255, 128, 0)) << "the Brond 5 status is kept";

    // Other kinds, and none when the device goes, change nothing.
    notifiers().lastDeviceStatus.setValue(std::make_shared<ZoneStatusRXMessage>(
        DeviceIdentifier::brond5A, ZoneStatusRXMessage::Fields{}));
    // Both the zone status and the null are set before one settle. The page must ignore each of
    // them and keep the last Brond 3 and Brond 5 status it was given.
    notifiers().lastDeviceStatus.setValue(nullptr);
    test::settle();
    EXPECT_EQ(page->brond3Status(), shown);
    ASSERT_NE(page->brond5Status(), nullptr);
    EXPECT_EQ(page->brond5Status()->litScene()->first, LedScene::ledScene2);
}

// ---- Brond 1 ----

TEST_F(BrondPageTest, Brond1KeysPressOnTouchAndReleaseOnLift) {
    connect(brond1Device());
    open();
    struct Case {
        const char* key;
        std::string press;
    };
    // Scene keys name themselves with noButton as the other; the other keys send noSceneButton
    // with their own name. All of them carry 255.
    const Case cases[] = {
        {"blackout", brond1Line("noSceneButton", "blackout", 255)},
        {"sceneButton1", brond1Line("sceneButton1", "noButton", 255)},
        {"sceneButton4", brond1Line("sceneButton4", "noButton", 255)},
        {"sceneButton5", brond1Line("sceneButton5", "noButton", 255)},
        {"sceneButton8", brond1Line("sceneButton8", "noButton", 255)},
        {"pageDown", brond1Line("noSceneButton", "pageDown", 255)},
        {"pageUp", brond1Line("noSceneButton", "pageUp", 255)},
        {"select", brond1Line("noSceneButton", "select", 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PanelKey& k = key(c.key);
        Pointer pointer(k);
        // The press is checked before the release, so a panel that sent both on lift would fail
        // here.
        pointer.press(k.rect().center());
        EXPECT_EQ(takeCalls(), CallLog{c.press}) << "pressed on touch";
        pointer.release(k.rect().center());
        EXPECT_EQ(takeCalls(), CallLog{b1Release});
    }
}

TEST_F(BrondPageTest, Brond1KeyIsReleasedHoweverTheTouchEnds) {
    connect(brond1Device());
    open();
    const std::string press3 = brond1Line("sceneButton3", "noButton", 255);
    PanelKey& k = key("sceneButton3");
    const QPoint centre = k.rect().center();
    Pointer pointer(k);

    // Held long, then lifted: the press and one release.
    pointer.press(centre);
    // Three seconds of clock while down must send nothing extra: the Brond 1 keys have no hold
    // events, only press and release.
    scheduler.advance(3000);
    test::settle();
    pointer.release(centre);
    EXPECT_EQ(takeCalls(), (CallLog{press3, b1Release}));

    // Slid off the key before the lift.
    pointer.press(centre);
    // Moving one key height down leaves the key. The release goes out at that move, and the later
    // lift sends nothing, so the device never sees two releases.
    pointer.move(centre + QPoint(0, k.height()));
    EXPECT_EQ(takeCalls(), (CallLog{press3, b1Release}));
    pointer.release(centre + QPoint(0, k.height()));
    EXPECT_EQ(takeCalls(), CallLog{});

    // Lost to the window (a popup, a dialog) while down.
    pointer.press(centre);
    // Cancelling the key's gestures stands for the window taking the pointer. The release is sent
    // at the cancel, and the lift after it is ignored.
    k.gestures().cancel();
    test::settle();
    pointer.release(centre);
    EXPECT_EQ(takeCalls(), (CallLog{press3, b1Release}));
}

TEST_F(BrondPageTest, Brond1DimmerStripSendsTheLevelAndAReleaseForEveryMove) {
    connect(brond1Device());
    open();
    // A dimmer level is a button line with no scene and no other button, so only the value tells
    // it apart from a release.
    const auto level = [](int value) { return brond1Line("noSceneButton", "noButton", value); };
    // The strip starts at x 321.98 of the panel; its scale spans 221.32.
    constexpr int y = 430;
    // Worked: (433 − 321.98) / 221.32 ≈ 0.50 gives 50. At x 322 the fraction is about 0, giving 0.
    // x 547 lies past 321.98 + 221.32 = 543.3, so the level stops at 100.
    tapAt({322, y});
    EXPECT_EQ(takeCalls(), (CallLog{level(0), b1Release})) << "at the start";
    tapAt({433, y});
    EXPECT_EQ(takeCalls(), (CallLog{level(50), b1Release})) << "half way along the scale";
    tapAt({547, y});
    EXPECT_EQ(takeCalls(), (CallLog{level(100), b1Release})) << "past the scale's end";

    // Left past the start: the touch's pair, a pair for each of the six
    // moves past the slop, and one release at the end.
    test::drag(panel(), {322, y}, {250, y}, 8);
    // The dragged values all stay 0 because every point from 322 leftwards is at or before the
    // strip's start. The lone release at the end is the lift's own.
    CallLog expected{level(0), b1Release};
    for (int move = 0; move < 6; ++move) {
        expected.insert(expected.end(), {level(0), b1Release});
    }
    expected.push_back(b1Release);
    EXPECT_EQ(takeCalls(), expected);

    // To the right, off the strip's end.
    test::drag(panel(), {433, y}, {560, y}, 4);
    // The four steps of about 32 px land near x 464, 496 and 528, which give (x − 321.98) / 221.32
    // of about 0.64, 0.79 and 0.93. The last step at 560 is capped at 100, and the lift adds a
    // final release.
    EXPECT_EQ(takeCalls(),
              (CallLog{level(50), b1Release, level(64), b1Release, level(79), b1Release, level(93),
                       b1Release, level(100), b1Release, b1Release}));
}

TEST_F(BrondPageTest, Brond1LampsFollowTheReportsAndAPressedLampStaysUntilTheNext) {
    const DevicePtr device = brond1Device();
    // The Brond 1 lamps are read from the device's panel state, so it is filled before connect.
    // litSceneButton 1 should light the first scene lamp, page 0 the first page lamp and
    // dimmerLedOn the first mode lamp.
    SceneRuntimeState running;
    running.playState = SceneState::running;
    Brond1PanelState& fields = panelFields(device);
    fields.ledState = LedState::dimmerLedOn;
    fields.litSceneButton = 1;
    fields.lastSceneState = running;
    fields.page = 0;
    fields.sliderLevel = 750;
    connect(device);
    open();
    auto& panel1 = *page->brond1Panel();
    EXPECT_EQ(marks(panel1.lamps().sceneLeds), "*.......");
    EXPECT_EQ(marks(panel1.lamps().pageLeds), "*....");
    EXPECT_EQ(marks(panel1.lamps().modeLeds), "*..");
    EXPECT_EQ(marks(panel1.lamps().levelLeds), "....***..");

    // Lit at the touch, before any report, and still lit after the lift and
    // a repaint.
    PanelKey& k = key("sceneButton3");
    Pointer pointer(k);
    // The pressed lamp is checked straight after the touch, with no status in between, so it is
    // the panel's own marking and not a report.
    pointer.press(k.rect().center());
    EXPECT_EQ(marks(panel1.lamps().sceneLeds), "..*.....");
    pointer.release(k.rect().center());
    panel1.repaint();
    test::settle();
    EXPECT_EQ(marks(panel1.lamps().sceneLeds), "..*.....");
    // The grab checks the paint as well as the lamp model: slot 2, which was pressed, must show
    // the lamp colour, and slot 0, lit before the press, must now be black.
    const QImage pressed = test::grabToFile(*window, QStringLiteral("brond-1-pressed-scene-3"));
    for (int slot : {0, 2}) {
        const QPointF centre = panel1.sceneLamp(slot).lampRect().center();
        test::expectColourNear(test::pixelAt(pressed, panel1.mapTo(window.get(), centre.toPoint())),
                               slot == 2 ? lampColour : 0xFF000000, 40,
                               "scene lamp " + std::to_string(slot + 1));
    }

    // The next report: the scene stopped, the level moved.
    panelFields(device).lastSceneState->playState = SceneState::stopped;
    panelFields(device).sliderLevel = 250;
    notifiers().flipScenesChanged();
    test::settle();
    EXPECT_EQ(marks(panel1.lamps().sceneLeds), "........");
    EXPECT_EQ(marks(panel1.lamps().levelLeds), "..***....");

    // Lamps off: every lamp goes out but the blackout lamp and the bits the
    // panel could not match to one key.
    panelFields(device).ledsOff = true;
    // Worked: 0b00010010 has bits 1 and 4 set, counted from the lowest, which gives the marks
    // ".*..*..." with slot 0 on the left.
    panelFields(device).unmatchedSceneBits = 0b00010010;
    notifiers().flipScenesChanged();
    test::settle();
    EXPECT_EQ(marks(panel1.lamps().sceneLeds), ".*..*...");
    EXPECT_EQ(marks(panel1.lamps().pageLeds), ".....");
    EXPECT_EQ(marks(panel1.lamps().modeLeds), "...");
    EXPECT_EQ(marks(panel1.lamps().levelLeds), ".........");
    EXPECT_TRUE(panel1.lamps().blackoutLit);
}

// ---- Brond 3 ----

TEST_F(BrondPageTest, Brond3KeyTapsAreSingleClicksOfTheirButtons) {
    connect(brond3Device());
    open();
    struct Case {
        const char* key;
        int code;
    };
    // The codes are the button numbers the device takes; the page sends each tap as one
    // evSingleClick with value 0.
    const Case cases[] = {
        {"onOff", 1},      {"left", 7},  {"right", 2},     {"cancel", 6}, {"ok", 0},
        {"dimmerConf", 8}, {"scene", 3}, {"colorConf", 9}, {"speed", 4},  {"undo", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        tapKey(c.key);
        EXPECT_EQ(takeCalls(), CallLog{button("evSingleClick", c.code)});
    }
    // The wheel's box reaches over a corner of the dimmerConf key, but the
    // wheel takes only its circle: the corner is the key's.
    tapAt({336, 235});
    EXPECT_EQ(takeCalls(), CallLog{button("evSingleClick", 8)});
}

TEST_F(BrondPageTest, Brond3HeldKeysTouchLongAndModeKeysAlsoUltraLong) {
    connect(brond3Device());
    open();
    struct Case {
        const char* what;
        const char* key;
        std::vector<std::int64_t> held;  // clock steps while down
        CallLog calls;
    };
    // Worked from the cases: a single 500 ms step is enough for evLongTouch. Holding 500 + 2000 +
    // 500 = 3000 ms adds evUltraLong for dimmerConf. speed held 1500 ms does not reach that point,
    // and onOff gets none even at 3 s. A held cancel sends nothing at all.
    const Case cases[] = {
        {"onOff past the hold",
         "onOff",
         {600},
         {button("evLongTouch", 1), button("evReleased", 1)}},
        {"undo past the hold", "undo", {600}, {button("evLongTouch", 5), button("evReleased", 5)}},
        {"dimmerConf for 3 s",
         "dimmerConf",
         {500, 2000, 500},
         {button("evLongTouch", 8), button("evUltraLong", 8), button("evReleased", 8)}},
        {"speed for 1.5 s",
         "speed",
         {500, 1000},
         {button("evLongTouch", 4), button("evReleased", 4)}},
        {"onOff for 3 s: no ultra long",
         "onOff",
         {500, 2000, 500},
         {button("evLongTouch", 1), button("evReleased", 1)}},
        {"cancel held", "cancel", {500, 2500}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holdKey(c.key, c.held);
        EXPECT_EQ(takeCalls(), c.calls);
        // The ultra-long timer went with the lift.
        scheduler.advance(5000);
        test::settle();
        EXPECT_EQ(takeCalls(), CallLog{});
    }

    // A held mode key that loses the pointer is released, and its timer goes.
    PanelKey& scene = key("scene");
    Pointer pointer(scene);
    pointer.press(scene.rect().center());
    // 500 ms is past the long-touch threshold, so evLongTouch has gone out and the ultra-long
    // timer is running when the cancel comes.
    scheduler.advance(500);
    test::settle();
    auto& panel3 = *page->brond3Panel();
    EXPECT_TRUE(panel3.ultraLongPending());
    scene.gestures().cancel();
    test::settle();
    EXPECT_FALSE(panel3.ultraLongPending());
    // The clock is moved past any ultra-long point after the cancel, so a timer that survived
    // would add evUltraLong here.
    scheduler.advance(3000);
    test::settle();
    pointer.release(scene.rect().center());
    EXPECT_EQ(takeCalls(), (CallLog{button("evLongTouch", 3), button("evReleased", 3)}));
}

TEST_F(BrondPageTest, Brond3WheelTapsReleaseTheLastValueThenClickAndDragsMove) {
    connect(brond3Device());
    open();
    // The wheel's centre is at (437, 328.8) of the panel.
    tapAt({377, 340});
    // Each tap releases the previous value before clicking the new one. No value has been sent
    // since the page opened, so the first release carries 0.
    EXPECT_EQ(takeCalls(), (CallLog{button("evReleased", 10, 0), button("evSingleClick", 10, 56)}))
        << "the first tap after opening releases 0";
    tapAt({480, 260});
    EXPECT_EQ(takeCalls(),
              (CallLog{button("evReleased", 10, 56), button("evSingleClick", 10, 150)}));

    // Round from the left over the top: a move at each step past the slop,
    // the release with the last of them.
    Pointer pointer(panel());
    // The press itself sends nothing. The three moves are each about 45° apart around the centre
    // (437, 328.8), and each adds 32 to the value: 95, 127, 159. The release repeats the last
    // value.
    pointer.press({367, 329});
    pointer.move({387, 279});
    pointer.move({437, 259});
    pointer.move({487, 279});
    pointer.release({487, 279});
    EXPECT_EQ(takeCalls(), (CallLog{button("evMove", 10, 95), button("evMove", 10, 127),
                                    button("evMove", 10, 159), button("evReleased", 10, 159)}));
    // The panel keeps the last wheel value, and the next tap's evReleased will carry it.
    EXPECT_EQ(page->brond3Panel()->lastWheelValue(), 159);
}

TEST_F(BrondPageTest, Brond3DisplayAndLampsShowTheLastStatus) {
    connect(brond3Device());
    open();
    Brond3Panel& panel3 = *page->brond3Panel();
    // Builds the four mode lamps as "*" or "." followed by the centre lamp, so one string compares
    // the whole lamp row.
    const auto lamps = [&] {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            out += panel3.modeLamp(i).lit() ? '*' : '.';
        }
        return out + (panel3.centreLamp().lit() ? " *" : " .");
    };
    EXPECT_EQ(panel3.topLine(), QString());
    EXPECT_EQ(panel3.numberText(), QString());
    EXPECT_EQ(panel3.bottomLine(), QString());
    EXPECT_EQ(lamps(), ".... .");

    struct Case {
        std::shared_ptr<const UiStatusV2RXMessage> status;
        QString number;
        std::string lamps;
    };
    // The number has at least two digits, zero-padded: 7 gives "07", 0 gives "00", and 123 stays
    // as it is. Dimmer, scene, colour and speed light mode lamps 0 to 3; zone and a missing code
    // light none. The centre lamp follows only the LED status.
    const Case cases[] = {
        {display(7, "Scene 12", "Dimmer 80%", ScreenCode::dimmer), QStringLiteral("07"), "*... ."},
        {display(123, "Stage", "Blue", ScreenCode::colour, LedStatus::on), QStringLiteral("123"),
         "..*. *"},
        {display(0, "Zone", "A", ScreenCode::zone), QStringLiteral("00"), ".... ."},
        {display(3, "Speed", "50%", ScreenCode::speed), QStringLiteral("03"), "...* ."},
        {display(12, "Scene", "", ScreenCode::scene), QStringLiteral("12"), ".*.. ."},
        {display(9, "", "", std::nullopt), QStringLiteral("09"), ".... ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        notifiers().lastDeviceStatus.setValue(c.status);
        test::settle();
        // The text lines are compared with the status's own strings, so an empty bottom line must
        // stay empty.
        EXPECT_EQ(panel3.topLine(), QString::fromStdString(c.status->firstDisplayText()));
        EXPECT_EQ(panel3.numberText(), c.number);
        EXPECT_EQ(panel3.bottomLine(), QString::fromStdString(c.status->secondDisplayText()));
        EXPECT_EQ(lamps(), c.lamps);
    }
}

// ---- Brond 5 ----

TEST_F(BrondPageTest, Brond5KeysSendTheirCodes) {
    connect(brond5Device());
    open();
    // Taps.
    const std::pair<const char*, int> taps[] = {
        {"topKey", 0}, {"scene1", 1}, {"scene4", 4}, {"scene6", 6}, {"centreKey", 7}};
    for (const auto& [name, code] : taps) {
        SCOPED_TRACE(name);
        tapKey(name);
        EXPECT_EQ(takeCalls(), CallLog{button("evSingleClick", code)});
    }
    // Level keys: a click on touch, the release on lift, also when the
    // touch slides off before it.
    const std::pair<const char*, int> levels[] = {
        {"dimMinus", 10}, {"dimPlus", 11}, {"satMinus", 8}, {"satPlus", 9}};
    for (const auto& [name, code] : levels) {
        SCOPED_TRACE(name);
        PanelKey& k = key(name);
        Pointer pointer(k);
        pointer.press(k.rect().center());
        EXPECT_EQ(takeCalls(), CallLog{button("evSingleClick", code)});
        pointer.release(k.rect().center());
        EXPECT_EQ(takeCalls(), CallLog{button("evReleased", code)});
        // Sliding the touch one key height up still ends with evReleased, so a level key never
        // stays pressed at the device.
        pointer.press(k.rect().center());
        pointer.move(k.rect().center() - QPoint(0, k.height()));
        pointer.release(k.rect().center() - QPoint(0, k.height()));
        EXPECT_EQ(takeCalls(),
                  (CallLog{button("evSingleClick", code), button("evReleased", code)}));
    }
}

TEST_F(BrondPageTest, Brond5RingTouchesMoveAndAlwaysRelease) {
    connect(brond5Device());
    open();
    // The ring's centre is at (437, 240) of the panel.
    tapAt({500, 200});
    EXPECT_EQ(takeCalls(), (CallLog{button("evTouched", 12, 265), button("evReleased", 12, 0)}))
        << "a touch lifted without moving";
    // Over the top: the colour dot's tall box lets the ring have the touch.
    tapAt({439, 150});
    EXPECT_EQ(takeCalls(), (CallLog{button("evTouched", 12, 504), button("evReleased", 12, 0)}));

    Pointer pointer(panel());
    pointer.press({500, 200});
    // From the right over the top to the left the values rise: 265, then 500 near the top, then
    // 743.
    pointer.move({440, 165});
    pointer.move({380, 200});
    pointer.release({380, 200});
    EXPECT_EQ(takeCalls(), (CallLog{button("evTouched", 12, 265), button("evMove", 12, 500),
                                    button("evMove", 12, 743), button("evReleased", 12, 0)}));

    // A drag the window takes away is released too.
    pointer.press({500, 300});
    pointer.move({440, 320});
    // Cancelling the ring's gestures stands for the window taking the drag. Only the count and the
    // two ends are checked, since the middle move's value depends on the drag step.
    key("hueRing").gestures().cancel();
    test::settle();
    pointer.release({440, 320});
    const CallLog calls = takeCalls();
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls.front(), button("evTouched", 12, 1472));
    EXPECT_EQ(calls.back(), button("evReleased", 12, 0));
}

TEST_F(BrondPageTest, Brond5LampsFollowTheLitSceneAndTheDotItsColour) {
    connect(brond5Device());
    open();
    Brond5Panel& panel5 = *page->brond5Panel();
    EXPECT_EQ(marks(panel5.sceneLeds()), "......");
    EXPECT_EQ(panel5.colourDot().colour(), QColor(0, 0, 0));

    using Lit = Brond5StatusRXMessage::LitScene;
    struct Case {
        const char* what;
        std::optional<Lit> lit;
        std::string lamps;
    };
    const Case cases[] = {
        {"scene 4", Lit{LedScene::ledScene4, LedSceneType::ledSceneNumber}, "...*.."},
        {"level 4", Lit{LedScene::ledScene4, LedSceneType::ledSceneLevel}, "****.."},
        {"level 3", Lit{LedScene::ledScene3, LedSceneType::ledSceneLevel}, "***..."},
        {"scene 6", Lit{LedScene::ledScene6, LedSceneType::ledSceneNumber}, ".....*"},
        {"no scene", Lit{LedScene::ledNoScene, LedSceneType::ledSceneNumber}, "......"},
        {"level 1", Lit{LedScene::ledScene1, LedSceneType::ledSceneLevel}, "*....."},
        {"nothing lit", std::nullopt, "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gives the same colour, so the dot's colour is checked once after the loop,
        // including after a report with nothing lit.
        notifiers().lastDeviceStatus.setValue(brond5Status(c.lit, 32, 144, 240));
        test::settle();
        EXPECT_EQ(marks(panel5.sceneLeds()), c.lamps);
    }
    EXPECT_EQ(panel5.colourDot().colour(), QColor(32, 144, 240));

    // A tap lights its key's lamp for the moment of the tap; the panel then
    // shows the reported scenes again.
    notifiers().lastDeviceStatus.setValue(
        brond5Status(Lit{LedScene::ledScene2, LedSceneType::ledSceneNumber}));
    test::settle();
    tapKey("scene5");
    EXPECT_EQ(takeCalls(), CallLog{button("evSingleClick", 5)});
    EXPECT_EQ(marks(panel5.sceneLeds()), ".*....");
}

// ---- The Brond 1 on the real agent ----

class BrondPageOnScriptedAgentTest : public BrondPageTest {
protected:
    // Only the agent kind differs; every helper of the fixture works here as it does on the fakes.
    BrondPageOnScriptedAgentTest() : BrondPageTest(FakeServices::Agent::scripted) {}

    // The buttons the agent posted to the worker, as the Brond 1 lines.
    CallLog postedButtons() {
        // Collects only Brond 1 button messages from everything posted to the worker, adding the
        // post's key or "-" when it has none. Clearing the posted list afterwards means each call
        // reports only what is new.
        CallLog out;
        for (const auto* posted : fakes.worker().postedOf<TXWorkerMessage>()) {
            if (const auto* b = dynamic_cast<const Brond1ButtonTXMessage*>(posted->message.get())) {
                out.push_back(
                    brond1Line(b->sceneButton().name(), b->otherButton().name(), b->value()) + " " +
                    posted->key.value_or("-"));
            }
        }
        fakes.worker().clearPosted();
        return out;
    }
};

// The controller's page and mode reports change no scene, yet the panel's
// lamps follow them.
TEST_F(BrondPageOnScriptedAgentTest, Brond1LampsFollowEveryLedReportOfTheController) {
    // The agent must be started and the worker settled before the connected device is played, so
    // the agent is running when the device arrives.
    fakes.services().agent().start();
    test::ScriptedWorker::settle();
    const DevicePtr device = brond1Device();
    fakes.worker().playConnectedDevice(*device);
    test::settle();
    open();
    ASSERT_EQ(page->panelKind(), Kind::brond1);
    Brond1Panel& panel1 = *page->brond1Panel();
    EXPECT_EQ(marks(panel1.lamps().pageLeds), ".....");

    constexpr DeviceIdentifier b1 = DeviceIdentifier::brondU1;
    // Each Brond 1 LED report is played through the worker, and the marks are checked after each
    // one. Zone 3 lights the third page lamp; scenes value 2 lights the second scene lamp.
    fakes.worker().playStatus(
        std::make_shared<Brond1LedZoneStateRXMessage>(b1, Mode::mode0, std::uint16_t{3}));
    test::settle();
    EXPECT_EQ(marks(panel1.lamps().pageLeds), "..*..");
    fakes.worker().playStatus(
        std::make_shared<Brond1LedModeStateRXMessage>(b1, Mode::mode0, LedState::colorLedOn));
    test::settle();
    EXPECT_EQ(marks(panel1.lamps().modeLeds), "..*");
    fakes.worker().playStatus(
        std::make_shared<Brond1LedSliderStateRXMessage>(b1, Mode::mode0, std::uint16_t{625}));
    // Slider state 625 lights one level lamp, the sixth.
    test::settle();
    EXPECT_EQ(marks(panel1.lamps().levelLeds), ".....*...");
    fakes.worker().playStatus(
        std::make_shared<Brond1LedScenesStateRXMessage>(b1, Mode::mode0, std::uint16_t{2}));
    test::settle();
    EXPECT_EQ(marks(panel1.lamps().sceneLeds), ".*......");

    // The keys reach the worker as button messages under one key.
    fakes.worker().clearPosted();
    tapKey("sceneButton7");
    EXPECT_EQ(postedButtons(),
              (CallLog{brond1Line("sceneButton7", "noButton", 255) + " brondButton",
                       b1Release + " brondButton"}));
}

// ---- In the shell ----

// The shell's "Brond" tab is the Brond page; each panel in both layout
// modes, as the program shows it.
TEST(BrondTab, ShowsEachPanelInTheShellInBothLayoutModes) {
    // The settings page is installed before the shell starts, since the shell is given the app's
    // pages at its start.
    FakeServices fakes;
    installSettingsPage();
    const auto window = test::startShownMainWindow(
        fakes.services(), ShellBehaviour::followsAppState, appShellPages());
    test::settle();
    // The navigator's first route holds the main navigation; a null here means the shell was built
    // another way, and the rest cannot run.
    auto* shell = qobject_cast<MainNavigation*>(window->remoteApp().navigator().routeContent(0));
    ASSERT_NE(shell, nullptr);

    // Each case with one lamp or dot that must show lit, in its colour.
    struct Case {
        const char* name;
        DevicePtr device;
        RXMessagePtr status;
        Kind kind;
        std::function<QRectF(BrondPanelView&)> lit;
        QRgb colour;
    };
    // Each case names one spot that must show lit: for Brond 1 the third scene lamp, for Brond 3
    // the colour mode lamp, and for Brond 5 the colour dot. 0xFFFF8000 is the status colour 255,
    // 128, 0.
    const Case cases[] = {
        {"brond-1", brond1Device(), nullptr, Kind::brond1,
         [](BrondPanelView& p) { return dynamic_cast<Brond1Panel&>(p).sceneLamp(2).lampRect(); },
         lampColour},
        {"brond-3", brond3Device(),
         display(7, "Scene 12", "Dimmer 80%", ScreenCode::colour, LedStatus::on), Kind::brond3,
         [](BrondPanelView& p) { return dynamic_cast<Brond3Panel&>(p).modeLamp(2).lampRect(); },
         lampColour},
        {"brond-5", brond5Device(),
         brond5Status(std::pair(LedScene::ledScene3, LedSceneType::ledSceneLevel), 255, 128, 0),
         Kind::brond5,
         [](BrondPanelView& p) {
             ColourDot& dot = dynamic_cast<Brond5Panel&>(p).colourDot();
             return QRectF(dot.geometry());
         },
         0xFFFF8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Brond 1 lamps come from the device's panel state rather than a status, so that state
        // is filled before the device becomes current; litSceneButton 3 should light slot 2.
        if (c.kind == Kind::brond1) {
            SceneRuntimeState running;
            running.playState = SceneState::running;
            Brond1PanelState& fields = panelFields(c.device);
            fields.ledState = LedState::dimmerLedOn;
            fields.litSceneButton = 3;
            fields.lastSceneState = running;
            fields.page = 0;
            fields.sliderLevel = 750;
        }
        fakes.agent().setDevice(c.device);
        fakes.agent().brondPanel = true;
        fakes.notifiers().currentDevice.setValue(c.device);
        // The status is set straight after the device; the Brond 1 case passes null, which the
        // page ignores.
        fakes.notifiers().lastDeviceStatus.setValue(c.status);
        test::settle();
        ASSERT_TRUE(shell->brondTabShown());
        // The second rail entry is expected to be the Brond tab; the tap on it brings the page up
        // as a user would.
        NavigationEntry& entry = shell->frame().railEntry(1);
        ASSERT_EQ(entry.text(), QStringLiteral("Brond"));
        test::tap(entry, entry.rect().center());
        ASSERT_EQ(shell->tabIndex(), appTab::brond);
        ASSERT_NE(shell->shownPage(), nullptr);
        BrondPage* shown = BrondPage::in(*shell->shownPage());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->panelKind(), c.kind);
        for (const int height : {600, 800}) {
            window->resize(MainWindow::startWidth, height);
            test::settle();
            const std::string_view mode = AppLayout::instance().layoutType().name();
            // Animations are finished before the grab so the pixel is read from the final picture
            // and not from a transition.
            test::finishAnimations(*window);
            const QImage image = test::grabToFile(
                *window, QString::fromLatin1(c.name) + QLatin1Char('-') +
                             QString::fromLatin1(mode.data(), static_cast<qsizetype>(mode.size())));
            // The panel's box, centred below the top bar, right of the rail.
            const QRect box(shown->panel()->mapTo(window.get(), QPoint(0, 0)),
                            shown->panel()->size());
            // The box starts 72 px right of a 272 px offset. Its width, 1024 − 272 − 72 − 78 =
            // 602, is the same in both modes, and only its height changes, from 480 to 600.
            EXPECT_EQ(box.x(), 272 + 72);
            EXPECT_EQ(box.width(), 1024 - 272 - 72 - 78);
            EXPECT_EQ(box.height(), height == 600 ? 480 : 600);
            const QPoint lit = c.lit(*shown->panel()).center().toPoint();
            test::expectColourNear(test::pixelAt(image, shown->panel()->mapTo(window.get(), lit)),
                                   c.colour, 40, "the lit lamp");
        }
        // Going back to 600 tall makes every case start in the same layout mode.
        window->resize(MainWindow::startWidth, 600);
        test::settle();
    }
}

}  // namespace
}  // namespace qr

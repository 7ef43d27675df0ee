#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/model/DeviceCreator.hpp"
#include "ui/SceneSteps.hpp"
#include "ui/ShownApp.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/GlyphButton.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/scene/CurrentColourIcon.hpp"
#include "ui/scene/ExtrasTab.hpp"
#include "ui/scene/MainTab.hpp"
#include "ui/scene/OpenScenePanel.hpp"
#include "ui/scene/PanelTabBar.hpp"
#include "ui/scene/ScenePanel.hpp"
#include "ui/scene/VerticalSlider.hpp"

namespace qr {
namespace {

using test::dragTrack;
using test::settle;

DevicePtr deviceOf(DeviceType type) {
    const DeviceIdentifier identifier = type.identifier();
    std::int64_t serial = 5000;
    if (type == DeviceType::brond1B) {
        serial = 30000;
    } else if (type == DeviceType::brond1C) {
        serial = 50000;
    } else if (type == DeviceType::talvo10B) {
        serial = 182000;
    }
    DevicePtr device = DeviceCreator::createDevice(identifier, 12, std::string(type.name()),
                                                   serial, Ipv4Address(192, 168, 1, 50),
                                                   {.port = 2431});
    EXPECT_TRUE(device) << type.name();
    EXPECT_EQ(device->type(), type) << type.name();
    return device;
}

SceneRuntimeState runningState() {
    SceneRuntimeState state = SceneRuntimeState::withDefaults(3);
    state.playState = SceneState::running;
    state.priority = 1;
    state.isFavourite = false;
    return state;
}

std::vector<std::string> sendActions(const test::CallLog& calls) {
    std::vector<std::string> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [](const std::string& line) {
        return line.rfind("sendAction", 0) == 0;
    });
    return out;
}

class ScenePanelTest : public test::ShownAppTest {
protected:
    AppStateNotifiers& notifiers() { return fakes.notifiers(); }

    void useDevice(std::optional<DeviceType> type) {
        fakes.agent().setDevice(type ? deviceOf(*type) : nullptr);
    }

    // One zone with the scene in the app state's zone list.
    ZoneScene& putScene(std::optional<SceneRuntimeState> state, std::string name = "Sunset") {
        Zone zone("Garden");
        zone.scenes.push_back(ZoneScene{std::move(name), 4, 1, std::move(state)});
        zone.scenes.push_back(ZoneScene{"Other", 5, 1, runningState()});
        notifiers().zones.setValue(newList<Zone>({zone}));
        return liveScene();
    }
    ZoneScene& liveScene() { return notifiers().zones.value()->front().scenes.front(); }

    // Tells the panel the scene's state changed, as the agent does.
    void announce() {
        notifiers().flipScenesChanged();
        settle();
    }

    ScenePanel& open(std::function<void(int)> onTab = {}) {
        openScenePanel(*navigator().routeContent(0), liveScene(), std::move(onTab),
                       [this] { ++refreshes; });
        settle();
        auto* panel = qobject_cast<ScenePanel*>(navigator().topContent());
        EXPECT_NE(panel, nullptr);
        settle();
        fakes.clearCalls();
        return *panel;
    }

    static MainTab& mainTab(ScenePanel& panel) {
        return *qobject_cast<MainTab*>(panel.tabBar().tabs().front().view);
    }
    static ExtrasTab* extrasTab(ScenePanel& panel) {
        return qobject_cast<ExtrasTab*>(panel.tabBar().tabs().back().view);
    }
    static std::vector<std::string> labels(ScenePanel& panel) {
        std::vector<std::string> out;
        for (const PanelTab& tab : panel.tabBar().tabs()) {
            out.push_back(tab.label.toStdString());
        }
        return out;
    }
    void showTab(ScenePanel& panel, int index) {
        test::tap(panel.tabBar(), panel.tabBar().buttonRect(index).center());
        test::finishAnimations(panel);
        settle();
    }
    void closeDialogs() {
        while (navigator().topKind() == Navigator::RouteKind::dialog) {
            navigator().pop();
            settle();
        }
    }

    int refreshes = 0;
};

TEST_F(ScenePanelTest, EachDeviceTypeGetsItsTabsAndPauseIcon) {
    struct Case {
        std::optional<DeviceType> type;
        std::vector<std::string> tabs;
        bool hueAndSaturation;
        int extraSliders;
        bool speed;
        bool pause;
    };
    const std::vector<std::string> all{"Main", "Color", "Temp°", "Extras"};
    const std::vector<std::string> brond1{"Main", "Color", "Extras"};
    const std::vector<std::string> dimmerOnly{"Main"};
    const std::vector<Case> cases{
        {std::nullopt, all, true, 0, true, false},
        {DeviceType::brond1A, brond1, true, 0, true, false},
        {DeviceType::brond1B, brond1, true, 0, true, false},
        {DeviceType::brond1C, brond1, true, 0, true, false},
        {DeviceType::brond3, all, true, 0, true, true},
        {DeviceType::brond5A, {"Main", "Color", "Temp°"}, true, 0, false, false},
        {DeviceType::talvo10A, dimmerOnly, false, 0, false, false},
        {DeviceType::talvo10B, dimmerOnly, false, 0, false, false},
        {DeviceType::talvo7, all, true, 0, true, false},
        {DeviceType::mero1A, all, true, 3, true, true},
        {DeviceType::talvo11A, all, true, 3, true, true},
        {DeviceType::talvo11B, all, true, 3, true, true},
        {DeviceType::talvo11D, all, true, 3, true, true},
        {DeviceType::mero2A, all, true, 3, true, true},
        {DeviceType::pommerix, dimmerOnly, false, 0, false, false},
        {DeviceType::zelvane, dimmerOnly, false, 0, false, false},
    };
    putScene(runningState());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? std::string(c.type->name()) : std::string("no device"));
        useDevice(c.type);
        ScenePanel& panel = open();
        EXPECT_EQ(labels(panel), c.tabs);
        EXPECT_EQ(mainTab(panel).hueSlider() != nullptr, c.hueAndSaturation);
        EXPECT_EQ(mainTab(panel).colourIcon() != nullptr, c.hueAndSaturation);
        if (ExtrasTab* extras = extrasTab(panel)) {
            EXPECT_EQ(extras->speedSlider() != nullptr, c.speed);
            int shown = 0;
            while (extras->extraColourSlider(shown) != nullptr) {
                ++shown;
            }
            EXPECT_EQ(shown, c.extraSliders);
        }
        EXPECT_EQ(panel.showPause(), c.pause);
        EXPECT_EQ(panel.playPauseButton().isVisible(), c.pause);
        navigator().popUntilFirst();
        settle();
    }
}

TEST_F(ScenePanelTest, Mero1AShowsThreeOfItsEightExtraColoursAndIgnoresTheOthersReports) {
    useDevice(DeviceType::mero1A);
    SceneRuntimeState state = runningState();
    state.extraColours = emptyExtraColourValues(8);
    putScene(state);
    ScenePanel& panel = open();
    ExtrasTab& extras = *extrasTab(panel);
    ASSERT_NE(extras.extraColourSlider(2), nullptr);
    EXPECT_EQ(extras.extraColourSlider(3), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(extras.extraColourSlider(i)->options().label,
                  QStringLiteral("Extra Color %1").arg(i + 1));
    }
    for (int i = 0; i < 8; ++i) {
        liveScene().state->extraColours[static_cast<std::size_t>(i)].value = 10 * (i + 1);
    }
    announce();
    EXPECT_DOUBLE_EQ(extras.extraColourSlider(0)->value(), 0.1);
    EXPECT_DOUBLE_EQ(extras.extraColourSlider(2)->value(), 0.3);
}

TEST_F(ScenePanelTest, HueGoesOutAsTheColourOfTheSatPositionOnEveryMove) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    ScenePanel& panel = open();
    MainTab& tab = mainTab(panel);
    tab.saturationSlider()->setValue(0.25);
    // Down by 117 of the track's 350.35 pixels ends exactly at 120.
    tab.hueSlider()->setValue(120 + 117 * 360 / 350.35);
    dragTrack(*tab.hueSlider(), 100, 117, 3);
    const std::vector<std::string> sent = sendActions(fakes.calls());
    ASSERT_EQ(sent.size(), 3u);
    for (const std::string& line : sent) {
        EXPECT_EQ(line.rfind("sendAction(scene 1/4, sceneColorSet, saturationSlider, start", 0), 0u)
            << line;
    }
    EXPECT_NE(sent.back().find("colour=0xFF40FF40"), std::string::npos) << sent.back();
    EXPECT_EQ(tab.colourIcon()->colour(), 0xFF40FF40u);
    EXPECT_NEAR(tab.hueSlider()->value(), 120.0, 1e-9);
    EXPECT_EQ(tab.currentColour(), 0xFF00FF00u);
    // The Sat track shows the new hue, also on the screen.
    EXPECT_EQ(tab.saturationSlider()->options().trackColour.rgba(), 0xFF00FF00u);
    VerticalSlider& saturation = *tab.saturationSlider();
    const QRect track(saturation.mapTo(window.get(), saturation.trackRect().topLeft()),
                      saturation.trackRect().size());
    if (const std::optional<int> stale = test::shownUnlikeAFreshPaint(*window, track)) {
        EXPECT_EQ(*stale, 0);
    }
    test::expectColourNear(test::pixelAt(window->grab().toImage(), track.center() + QPoint(0, 150)),
                           0xFF00FF00, 40, "the Sat track's bottom");
}

TEST_F(ScenePanelTest, TheScenesColourIsWhatHueAndSatWorkOnFromTheOpening) {
    useDevice(DeviceType::talvo11A);
    SceneRuntimeState state = runningState();
    state.colour = 0xFF0000FF;
    putScene(state);
    ScenePanel& panel = open();
    MainTab& tab = mainTab(panel);
    EXPECT_DOUBLE_EQ(tab.hueSlider()->value(), 240.0);
    EXPECT_DOUBLE_EQ(tab.saturationSlider()->value(), 0.0);
    EXPECT_EQ(tab.currentColour(), 0xFF0000FFu);
    EXPECT_EQ(tab.colourIcon()->colour(), 0xFF0000FFu);
    EXPECT_EQ(tab.saturationSlider()->options().trackColour.rgba(), 0xFF0000FFu);

    // Before any report: up by 88 of the track's 350.35 pixels is 0.251,
    // a quarter white, on the scene's blue.
    dragTrack(*tab.saturationSlider(), 300, -88, 1);
    const std::vector<std::string> sent = sendActions(fakes.calls());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent.front().find("sceneColorSet, saturationSlider, start"), std::string::npos)
        << sent.front();
    EXPECT_NE(sent.front().find("colour=0xFF4040FF"), std::string::npos) << sent.front();
}

TEST_F(ScenePanelTest, SatSendsWhiteAtTheTopAndTheFullColourAtTheBottom) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    ScenePanel& panel = open();
    VerticalSlider& saturation = *mainTab(panel).saturationSlider();
    saturation.setValue(0.5);
    dragTrack(saturation, 200, -190, 2);
    saturation.setValue(0.3);
    dragTrack(saturation, 100, 190, 2);
    const std::vector<std::string> sent = sendActions(fakes.calls());
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NE(sent[1].find("colour=0xFFFFFFFF"), std::string::npos) << sent[1];
    // The starting red 0xFFF44336 at full saturation and value.
    EXPECT_NE(sent[3].find("colour=0xFFFF1100"), std::string::npos) << sent[3];
}

TEST_F(ScenePanelTest, TheDimmerAndSpeedWorkInTheDevicesRanges) {
    useDevice(DeviceType::brond3);
    notifiers().dimmerRange = 200;
    notifiers().extraColourRange = 600;
    SceneRuntimeState state = runningState();
    state.dimmer = 100;
    state.speed = 300;
    putScene(state);
    ScenePanel& panel = open();
    VerticalSlider& dimmer = mainTab(panel).dimmerSlider();
    VerticalSlider& speed = *extrasTab(panel)->speedSlider();
    EXPECT_DOUBLE_EQ(dimmer.value(), 0.5);
    EXPECT_DOUBLE_EQ(speed.value(), 0.5);

    dragTrack(dimmer, 200, -400, 2);
    EXPECT_EQ(dimmer.valueText(), QStringLiteral("200%"));
    showTab(panel, 3);
    dragTrack(speed, 200, -400, 2);
    EXPECT_EQ(speed.valueText(), QStringLiteral("600%"));
    const std::vector<std::string> sent = sendActions(fakes.calls());
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1],
              "sendAction(scene 1/4, sceneDimmerSet, dimmerSlider, start dimmer=200 "
              "colour=0x00000000 speed=0)");
    EXPECT_EQ(sent[3],
              "sendAction(scene 1/4, sceneSpeedSet, speedSlider, start dimmer=0 "
              "colour=0x00000000 speed=600)");
}

TEST_F(ScenePanelTest, ExtraColourTwoAtTheMiddleSendsIndexOneAndFifty) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    ScenePanel& panel = open();
    showTab(panel, 3);
    VerticalSlider& second = *extrasTab(panel)->extraColourSlider(1);
    // 175 of 350.35 pixels up from 0 is 0.4995: 50 after rounding.
    dragTrack(second, 300, -175, 1);
    EXPECT_EQ(sendActions(fakes.calls()),
              std::vector<std::string>{"sendAction(scene 1/4, sceneExtraColorSet, "
                                       "extraColour2Slider, start dimmer=0 colour=0x00000000 "
                                       "speed=0 extra1=50)"});
}

TEST_F(ScenePanelTest, ReportedColoursMoveTheColourSlidersAsTheRulesSay) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    ScenePanel& panel = open();
    MainTab& tab = mainTab(panel);
    VerticalSlider& hue = *tab.hueSlider();
    VerticalSlider& saturation = *tab.saturationSlider();

    // Black: not to be trusted for saturation, and grey leaves the hue.
    hue.setValue(200);
    liveScene().state->colour = 0xFF000000;
    announce();
    EXPECT_DOUBLE_EQ(saturation.value(), 0.5);
    EXPECT_DOUBLE_EQ(hue.value(), 200.0);
    EXPECT_EQ(tab.currentColour(), 0xFFF44336u);
    EXPECT_EQ(tab.colourIcon()->colour(), 0xFF000000u);

    // Red stays at the end of the slider where it is.
    hue.setValue(300);
    liveScene().state->colour = 0xFFFF0000;
    announce();
    EXPECT_DOUBLE_EQ(hue.value(), 360.0);
    EXPECT_DOUBLE_EQ(saturation.value(), 0.0);
    hue.setValue(20);
    announce();
    EXPECT_DOUBLE_EQ(hue.value(), 0.0);
    EXPECT_EQ(tab.currentColour(), 0xFFFF0000u);
    EXPECT_TRUE(sendActions(fakes.calls()).empty());
}

TEST_F(ScenePanelTest, ReportsDuringADragMoveOnlyTheSlidersNotBeingDragged) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    ScenePanel& panel = open();
    MainTab& tab = mainTab(panel);
    VerticalSlider& hue = *tab.hueSlider();
    dragTrack(hue, 300, -100, 2, [&] {
        const double hueNow = hue.value();
        const double satNow = tab.saturationSlider()->value();
        liveScene().state->colour = 0xFF0000FF;
        liveScene().state->dimmer = 40;
        announce();
        EXPECT_DOUBLE_EQ(hue.value(), hueNow);
        EXPECT_DOUBLE_EQ(tab.saturationSlider()->value(), satNow);
        EXPECT_DOUBLE_EQ(tab.dimmerSlider().value(), 0.4);
    });
    // After the drag the colour follows again.
    announce();
    EXPECT_DOUBLE_EQ(hue.value(), 240.0);

    showTab(panel, 3);
    ExtrasTab& extras = *extrasTab(panel);
    liveScene().state->extraColours = {{0, 10}, {1, 20}, {2, 30}};
    dragTrack(*extras.speedSlider(), 300, -100, 2, [&] {
        const double speedNow = extras.speedSlider()->value();
        liveScene().state->speed = 50;
        announce();
        EXPECT_DOUBLE_EQ(extras.speedSlider()->value(), speedNow);
        EXPECT_DOUBLE_EQ(extras.extraColourSlider(0)->value(), 0.1);
    });
    dragTrack(*extras.extraColourSlider(0), 300, -100, 2, [&] {
        const double firstNow = extras.extraColourSlider(0)->value();
        liveScene().state->speed = 25;
        liveScene().state->extraColours = {{0, 90}, {1, 80}, {2, 70}};
        announce();
        EXPECT_DOUBLE_EQ(extras.extraColourSlider(0)->value(), firstNow);
        EXPECT_DOUBLE_EQ(extras.extraColourSlider(1)->value(), 0.8);
        EXPECT_DOUBLE_EQ(extras.speedSlider()->value(), 0.25);
    });
}

TEST_F(ScenePanelTest, AScenePastPriorityOneHundredIsLockedForEveryControl) {
    useDevice(DeviceType::talvo11A);
    for (const std::optional<int> priority : {std::optional<int>(), std::optional<int>(100),
                                              std::optional<int>(101)}) {
        SCOPED_TRACE(priority ? *priority : -1);
        SceneRuntimeState state = runningState();
        state.priority = priority;
        state.modified = true;
        putScene(state);
        ScenePanel& panel = open();
        showTab(panel, 0);
        const std::int64_t messagesBefore = notifiers().popupMessage.count().value();
        MainTab& tab = mainTab(panel);
        struct Control {
            const char* name;
            std::function<void()> act;
        };
        const std::vector<Control> controls{
            {"dimmer", [&] { dragTrack(tab.dimmerSlider(), 300, -60, 1); }},
            {"hue", [&] { dragTrack(*tab.hueSlider(), 300, -60, 1); }},
            {"sat", [&] { dragTrack(*tab.saturationSlider(), 300, -60, 1); }},
            {"pause", [&] { test::tap(panel.playPauseButton(), QPoint(10, 10)); }},
            {"reset", [&] { test::tap(panel.resetButton(), QPoint(10, 10)); }},
            {"speed",
             [&] {
                 showTab(panel, 3);
                 dragTrack(*extrasTab(panel)->speedSlider(), 300, -60, 1);
             }},
            {"extra colour",
             [&] { dragTrack(*extrasTab(panel)->extraColourSlider(0), 300, -60, 1); }},
        };
        for (const Control& control : controls) {
            SCOPED_TRACE(control.name);
            fakes.clearCalls();
            control.act();
            closeDialogs();
            EXPECT_EQ(sendActions(fakes.calls()).empty(), priority == 101);
        }
        const std::int64_t messages = notifiers().popupMessage.count().value() - messagesBefore;
        if (priority == 101) {
            EXPECT_EQ(messages, static_cast<std::int64_t>(controls.size()));
            EXPECT_EQ(notifiers().popupMessage.value()->title, "Locked scene");
            EXPECT_EQ(notifiers().popupMessage.value()->text,
                      "This scene is locked due to being triggered with a high priority.");
        } else {
            EXPECT_EQ(messages, 0);
        }
        navigator().popUntilFirst();
        settle();
    }
}

TEST_F(ScenePanelTest, WithoutADeviceTheSlidersMoveAndTheAgentPostsNothing) {
    test::FakeServices scripted(test::FakeServices::Agent::scripted);
    std::unique_ptr<MainWindow> shown = test::startShownMainWindow(scripted.services());
    Zone zone("Garden");
    zone.scenes.push_back(ZoneScene{"Sunset", 4, 1, runningState()});
    scripted.notifiers().zones.setValue(newList<Zone>({zone}));
    Navigator& nav = shown->remoteApp().navigator();
    openScenePanel(*nav.routeContent(0), zone.scenes.front(), {}, {});
    settle();
    auto* panel = qobject_cast<ScenePanel*>(nav.topContent());
    ASSERT_NE(panel, nullptr);
    settle();
    scripted.worker().clearPosted();
    VerticalSlider& dimmer = mainTab(*panel).dimmerSlider();
    dragTrack(dimmer, 300, -100, 2);
    EXPECT_GT(dimmer.value(), 0.2);
    test::ScriptedWorker::settle();
    EXPECT_TRUE(scripted.worker().postedTexts().empty());
}

TEST_F(ScenePanelTest, PlayPauseShowsPlayOnlyWhenPausedAndSendsTheOtherCommand) {
    useDevice(DeviceType::talvo11A);
    const QImage play = QImage(QString::fromLatin1(ScenePanel::playImage));
    const QImage pause = QImage(QString::fromLatin1(ScenePanel::pauseImage));
    struct Case {
        SceneState state;
        const QImage* icon;
        const char* sent;
    };
    for (const Case& c : std::vector<Case>{
             {SceneState::paused, &play,
              "sendAction(scene 1/4, scenePauseOff, button, start dimmer=0 colour=0x00000000 speed=0)"},
             {SceneState::running, &pause,
              "sendAction(scene 1/4, scenePauseOn, button, start dimmer=0 colour=0x00000000 speed=0)"},
             {SceneState::stopped, &pause,
              "sendAction(scene 1/4, scenePauseOn, button, start dimmer=0 colour=0x00000000 speed=0)"},
             {SceneState::stopping, &pause,
              "sendAction(scene 1/4, scenePauseOn, button, start dimmer=0 colour=0x00000000 speed=0)"},
         }) {
        SCOPED_TRACE(std::string(c.state.name()));
        SceneRuntimeState state = runningState();
        state.playState = c.state;
        putScene(state);
        ScenePanel& panel = open();
        EXPECT_EQ(panel.playPauseButton().image(), *c.icon);
        test::tap(panel.playPauseButton(), QPoint(5, 5));
        EXPECT_EQ(sendActions(fakes.calls()), std::vector<std::string>{c.sent});
        navigator().popUntilFirst();
        settle();
    }
}

TEST_F(ScenePanelTest, ResetIsGreyAndIgnoresTapsUntilTheSceneIsModified) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    ScenePanel& panel = open();
    IconButton& reset = panel.resetButton();
    EXPECT_EQ(reset.tint(), std::optional<QColor>(QColor(0x79, 0x6F, 0x86)));
    EXPECT_EQ(reset.cursor().shape(), Qt::ArrowCursor);
    test::tap(reset, QPoint(10, 10));
    EXPECT_TRUE(sendActions(fakes.calls()).empty());
    const QImage grey = test::grabToFile(reset, QStringLiteral("scene-panel-reset-disabled"));
    test::expectColourNear(test::pixelAt(grey, QPoint(16, 18)), 0xFF796F86, 40, "grey reset");

    liveScene().state->modified = true;
    announce();
    EXPECT_EQ(reset.tint(), std::nullopt);
    EXPECT_EQ(reset.cursor().shape(), Qt::PointingHandCursor);
    test::tap(reset, QPoint(10, 10));
    EXPECT_EQ(sendActions(fakes.calls()),
              std::vector<std::string>{"sendAction(scene 1/4, sceneReset, button, start dimmer=0 "
                                       "colour=0x00000000 speed=0)"});
}

TEST_F(ScenePanelTest, TheFavouriteFlipsAtOnceAndIsWrittenOnlyWithADevice) {
    const QImage on = QImage(QString::fromLatin1(ScenePanel::favouriteOnImage));
    const QImage off = QImage(QString::fromLatin1(ScenePanel::favouriteOffImage));
    SceneRuntimeState notYetKnown = runningState();
    notYetKnown.isFavourite.reset();
    putScene(notYetKnown);
    useDevice(DeviceType::talvo11A);
    ScenePanel& unknown = open();
    test::tap(unknown.favouriteButton(), QPoint(5, 5));
    EXPECT_EQ(liveScene().state->isFavourite, std::nullopt);
    EXPECT_EQ(unknown.favouriteButton().image(), off);
    EXPECT_TRUE(fakes.calls().empty());
    navigator().popUntilFirst();
    settle();

    putScene(runningState());
    ScenePanel& connected = open();
    test::tap(connected.favouriteButton(), QPoint(5, 5));
    EXPECT_EQ(liveScene().state->isFavourite, true);
    EXPECT_EQ(connected.favouriteButton().image(), on);
    EXPECT_EQ(fakes.calls(), test::CallLog{"setFavourite(5000, scene 1/4, true)"});
    navigator().popUntilFirst();
    settle();

    useDevice(std::nullopt);
    ScenePanel& alone = open();
    test::tap(alone.favouriteButton(), QPoint(5, 5));
    EXPECT_EQ(liveScene().state->isFavourite, false);
    EXPECT_EQ(alone.favouriteButton().image(), off);
    EXPECT_TRUE(fakes.calls().empty());
}

TEST_F(ScenePanelTest, LeavingByBackRefreshesTheOpenerAndTheShellClosingDoesNot) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    ScenePanel& byArrow = open();
    test::tap(byArrow.frame().topBar().backButton(), QPoint(10, 10));
    settle();
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(refreshes, 1);

    ScenePanel& byKey = open();
    test::pressKey(byKey, Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigator().depth(), 1);
    EXPECT_EQ(refreshes, 2);

    open();
    navigator().popUntilFirst();
    settle();
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ScenePanelTest, TheUsersLineOfACloudDeviceFollowsItsCount) {
    fakes.agent().remote = true;
    useDevice(DeviceType::talvo11A);
    notifiers().remoteUsers.setValue(UsersCount{2});
    putScene(runningState());
    ScenePanel& panel = open();
    PageTopBar& bar = panel.frame().topBar();
    EXPECT_TRUE(bar.usersBadge().isVisible());
    EXPECT_EQ(bar.usersText().toStdString(), "Users: 2");
    notifiers().remoteUsers.setValue(UsersCount{5});
    settle();
    EXPECT_EQ(bar.usersText().toStdString(), "Users: 5");
    notifiers().remoteUsers.setValue(std::nullopt);
    settle();
    EXPECT_EQ(bar.usersText().toStdString(), "Users: -");
}

TEST_F(ScenePanelTest, TheRememberedTabOpensWhenThisDeviceOffersIt) {
    AppSettings& settings = *fakes.services().settings();
    putScene(runningState());
    struct Case {
        DeviceType type;
        std::optional<int> remembered;
        const char* brokenText;
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{
             {DeviceType::talvo11A, 2, nullptr, "Temp°"},
             {DeviceType::brond5A, 3, nullptr, "Main"},
             {DeviceType::talvo11A, -1, nullptr, "Main"},
             {DeviceType::talvo11A, std::nullopt, "two", "Main"},
         }) {
        SCOPED_TRACE(c.shown);
        if (c.remembered) {
            settings.savePreviousTabIndex(*c.remembered);
        } else {
            settings.preferences().writeString("previousTabIndex", c.brokenText);
        }
        useDevice(c.type);
        ScenePanel& panel = open();
        const int index = panel.tabBar().currentIndex();
        EXPECT_EQ(panel.tabBar().tabs()[static_cast<std::size_t>(index)].label.toStdString(),
                  c.shown);
        EXPECT_TRUE(panel.tabBar().tabs()[static_cast<std::size_t>(index)].view->isVisible());
        navigator().popUntilFirst();
        settle();
    }
}

TEST_F(ScenePanelTest, SelectingATabStoresItsPositionAndTellsTheOpener) {
    useDevice(DeviceType::talvo11A);
    putScene(runningState());
    std::vector<int> told;
    ScenePanel& panel = open([&](int tab) { told.push_back(tab); });
    showTab(panel, 3);
    EXPECT_EQ(told, std::vector<int>{3});
    EXPECT_EQ(panel.selectedTabIndex(), 3);
    EXPECT_EQ(fakes.services().settings()->loadPreviousTabIndex(), 3);
    EXPECT_TRUE(extrasTab(panel)->isVisible());
    EXPECT_FALSE(mainTab(panel).isVisible());
}

TEST_F(ScenePanelTest, HiddenTabsKeepTheirStateAndFollowTheSceneFromTheStart) {
    useDevice(DeviceType::talvo11A);
    SceneRuntimeState state = runningState();
    state.speed = 40;
    // Out of index order, one without a value.
    state.extraColours = {{2, 30}, {0, 60}, {1, std::nullopt}};
    putScene(state);
    ScenePanel& panel = open();
    // Loaded at opening, though the Extras tab has not been shown; each extra
    // colour by its record's own index.
    EXPECT_DOUBLE_EQ(extrasTab(panel)->speedSlider()->value(), 0.4);
    EXPECT_DOUBLE_EQ(extrasTab(panel)->extraColourSlider(0)->value(), 0.6);
    EXPECT_DOUBLE_EQ(extrasTab(panel)->extraColourSlider(1)->value(), 0.0);
    EXPECT_DOUBLE_EQ(extrasTab(panel)->extraColourSlider(2)->value(), 0.3);
    dragTrack(mainTab(panel).dimmerSlider(), 300, -100, 2);
    const double dimmer = mainTab(panel).dimmerSlider().value();
    showTab(panel, 3);
    liveScene().state->speed = 70;
    announce();
    EXPECT_DOUBLE_EQ(extrasTab(panel)->speedSlider()->value(), 0.7);
    showTab(panel, 0);
    EXPECT_DOUBLE_EQ(mainTab(panel).dimmerSlider().value(), dimmer);
}

// The colour of the bar's pixel at `at` (in the bar's coordinates).
QColor barPixel(PanelTabBar& bar, QPoint at, const QString& name) {
    const QImage grab = test::grabToFile(bar.buttonBar(), name);
    return test::pixelAt(grab, at);
}

TEST_F(ScenePanelTest, TheSelectedBoxFollowsTheBarsOutline) {
    struct Case {
        std::optional<DeviceType> type;
        int selected;
        bool roundLeft;
        bool roundRight;
    };
    putScene(runningState());
    for (const Case& c : std::vector<Case>{
             {DeviceType::talvo10A, 0, true, true},
             {DeviceType::talvo11A, 2, false, false},
             {DeviceType::talvo11A, 3, false, true},
             {DeviceType::talvo11A, 0, true, false},
         }) {
        SCOPED_TRACE(c.selected);
        useDevice(c.type);
        ScenePanel& panel = open();
        PanelTabBar& bar = panel.tabBar();
        showTab(panel, c.selected);
        const QRectF box = bar.selectedBox();
        const QString name = QStringLiteral("tab-bar-%1-of-%2").arg(c.selected).arg(bar.tabCount());
        const QPoint topLeft(static_cast<int>(box.left()) + 1, 1);
        const QPoint topRight(static_cast<int>(box.right()) - 4, 1);
        const QPoint bottomLeft(static_cast<int>(box.left()) + 1, bar.buttonBar().height() - 2);
        // A round corner leaves the bar's own colour or nothing in its tip;
        // a square one is the selected colour to the edge.
        EXPECT_EQ(barPixel(bar, topLeft, name).rgba() == 0xFF4D3E55, !c.roundLeft);
        EXPECT_EQ(barPixel(bar, bottomLeft, name).rgba() == 0xFF4D3E55, !c.roundLeft);
        EXPECT_EQ(barPixel(bar, topRight, name).rgba() == 0xFF4D3E55, !c.roundRight);
        // Dividers between buttons, none after the last one.
        const int buttonWidth = bar.buttonBar().width() / bar.tabCount();
        for (int i = 0; i + 1 < bar.tabCount(); ++i) {
            if (i == c.selected || i + 1 == c.selected) {
                continue;
            }
            EXPECT_EQ(barPixel(bar, QPoint((i + 1) * buttonWidth - 1, 25), name).rgba(),
                      0xFF251F28u);
        }
        if (bar.tabCount() == 1) {
            EXPECT_NE(barPixel(bar, QPoint(bar.buttonBar().width() - 1, 25), name).rgba(),
                      0xFF251F28u);
        }
        navigator().popUntilFirst();
        settle();
    }
}

TEST_F(ScenePanelTest, GrabsInBothLayoutModes) {
    useDevice(DeviceType::talvo11A);
    SceneRuntimeState state = runningState();
    state.dimmer = 60;
    state.colour = 0xFF2196F3;
    state.speed = 30;
    state.modified = true;
    state.isFavourite = true;
    state.extraColours = {{0, 20}, {1, 50}, {2, 80}};
    putScene(state, "Evening garden <b>lights</b>");
    for (const int height : {600, 800}) {
        const QString mode = useLayout(height);
        ScenePanel& panel = open();
        showTab(panel, 0);
        test::finishAnimations(*window);
        settle();
        const QImage main = test::grabToFile(*window, QStringLiteral("scene-panel-main-") + mode);
        EXPECT_EQ(panel.nameText().text(), QStringLiteral("Evening garden <b>lights</b>"));
        MainTab& tab = mainTab(panel);
        const QRect dimmerTrack(
            tab.dimmerSlider().mapTo(window.get(), tab.dimmerSlider().trackRect().topLeft()),
            tab.dimmerSlider().trackRect().size());
        // The dimmer at 60 %: accent below the marker, the track above it.
        test::expectColourNear(test::pixelAt(main, dimmerTrack.center() + QPoint(0, 80)),
                               0xFF7A6188, 3, "dimmer fill");
        test::expectColourNear(test::pixelAt(main, dimmerTrack.center() - QPoint(0, 120)),
                               0xFF4D3E55, 3, "dimmer track");
        // The sliders never overlap the header and tab bar.
        const QRect header(panel.header().mapTo(window.get(), QPoint(0, 0)), panel.header().size());
        const QRect row(tab.sliderRow().mapTo(window.get(), QPoint(0, 0)), tab.sliderRow().size());
        EXPECT_FALSE(header.intersects(row));
        for (const auto& [index, name] : std::vector<std::pair<int, QString>>{
                 {1, QStringLiteral("color")}, {2, QStringLiteral("temp")},
                 {3, QStringLiteral("extras")}}) {
            showTab(panel, index);
            test::grabToFile(*window, QStringLiteral("scene-panel-") + name + QLatin1Char('-') + mode);
        }
        navigator().popUntilFirst();
        settle();
    }
}

}  // namespace
}  // namespace qr

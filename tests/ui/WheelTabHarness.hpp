#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/model/DeviceCreator.hpp"
#include "support/ManualScheduler.hpp"
#include "ui/PointerSteps.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/kit/ColourMath.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Theme.hpp"

namespace qr::test {

// The page the scene panel gives a tab: its own window here, painted with
// the page background, in the layout mode of its height.
class TabWindow : public QWidget {
public:
    explicit TabWindow(int height) {
        AppLayout::instance().updateFromWindowHeight(height);
        resize(1024, height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
        gradient.setColorAt(0.0, theme::color(theme::backgroundTop));
        gradient.setColorAt(1.0, theme::color(theme::backgroundBottom));
        painter.fillRect(rect(), gradient);
    }
};

inline constexpr int sceneZone = 1;
inline constexpr int sceneNumber = 4;
inline constexpr std::int64_t deviceSerial = 4711;

// A scene state as the device reports it: running, with a colour.
inline SceneRuntimeState runningState(std::optional<Argb> colour) {
    SceneRuntimeState state = SceneRuntimeState::withDefaults(0);
    state.playState = SceneState::running;
    state.colour = colour;
    return state;
}

// One scene of the connected device, shown by a tab in its window.
template <typename Tab>
class WheelTabHarness {
public:
    explicit WheelTabHarness(std::optional<SceneRuntimeState> state, int windowHeight = 800,
                             bool connected = true)
        : window(windowHeight) {
        if (connected) {
            fakes.agent().setDevice(DevicePtr(DeviceCreator::createDevice(
                DeviceIdentifier::talvo11A, 120, "Talvo 11", deviceSerial,
                Ipv4Address(192, 168, 1, 60), {.port = 2431})));
        }
        Zone zone("Stage");
        zone.scenes.push_back(ZoneScene{"Warm up", sceneNumber, sceneZone, std::move(state)});
        fakes.notifiers().zones.setValue(newList<Zone>({zone}));
        tab = new Tab(zone.scenes.front(), scheduler, &window);
        tab->setGeometry(window.rect());
        showAndWait(window);
        fakes.clearCalls();
    }

    // The scene as the zone list holds it now.
    ZoneScene& liveScene() { return fakes.notifiers().zones.value()->front().scenes.front(); }

    // The device reports a new colour of the scene.
    void reportColour(Argb colour) {
        liveScene().state->colour = colour;
        auto& changed = fakes.notifiers().scenesChanged;
        changed.setValue(!changed.value());
        settle();
    }

    // The recorded calls that start with `prefix`.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : fakes.calls()) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    std::vector<std::string> sent() const { return callsStartingWith("sendAction("); }

    std::size_t popups() {
        return static_cast<std::size_t>(fakes.notifiers().popupMessage.count().value());
    }

    // Declared first: the tab's alarms go with the window, before the clock.
    ManualScheduler scheduler;
    FakeServices fakes;
    TabWindow window;
    Tab* tab = nullptr;
};

// The line the fake agent records for a colour sent to the harness's scene.
inline std::string colourSent(const std::string& control, const std::string& colour,
                              bool start = true) {
    return "sendAction(scene 1/4, sceneColorSet, " + control + ", " +
           (start ? "start" : "nostart") + " dimmer=0 colour=" + colour + " speed=0)";
}

// Each channel within `tolerance` of the expected one.
inline void expectColourNear(const QColor& actual, Argb expected, int tolerance) {
    EXPECT_NEAR(actual.red(), redOf(expected), tolerance) << std::hex << actual.rgba();
    EXPECT_NEAR(actual.green(), greenOf(expected), tolerance) << std::hex << actual.rgba();
    EXPECT_NEAR(actual.blue(), blueOf(expected), tolerance) << std::hex << actual.rgba();
}

}  // namespace qr::test

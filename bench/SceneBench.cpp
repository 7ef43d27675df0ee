// What one pointer move on a scene slider costs, twice:
// - the main thread's time for the move delivered to the window, the
//   slider's value and the command it sends, and the repaint, offscreen, on
//   the screens' fakes (the agent only records);
// - the time from the move to the frame at a simulated Brond 3 (a controller
//   without send pacing), through the real controller agent and connection
//   engine, in a lab network of its own (root is needed for its network
//   namespaces; nothing leaves the machine).
//
//   scene_bench [--moves N] [--lab-moves N]

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/AppServices.hpp"
#include "core/AppSettings.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "core/Preferences.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/Lab.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/lab/LabApp.hpp"
#include "ui/scene/MainTab.hpp"
#include "ui/scene/OpenScenePanel.hpp"
#include "ui/scene/PanelTabBar.hpp"
#include "ui/scene/ScenePanel.hpp"
#include "ui/scene/VerticalSlider.hpp"
#include "ui/shell/MainWindow.hpp"
#include "ui/shell/RemoteApp.hpp"
#include "ui/support/FakeServices.hpp"
#include "ui/support/UiTest.hpp"
#include "ui/theme/Fonts.hpp"

namespace {

using namespace qr;

using Clock = std::chrono::steady_clock;

constexpr double moveGoalMillis = 2.0;
constexpr double unpacedGoalMillis = 3.0;
// A Talvo 11's send interval: 20 messages a second.
constexpr double pacedIntervalMillis = 50.0;
const std::string benchKey = "BenchKey-012345";

double threadCpuMillis() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

void flush() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Moves the pointer over `slider`'s track in a long drag, up and down, and
// measures each move from its delivery to the end of the repaint.
std::vector<double> dragCosts(VerticalSlider& slider, int moves) {
    QWidget& track = slider.track();
    QWindow* window = track.window()->windowHandle();
    const auto at = [&](int y) {
        return track.mapTo(track.window(), QPoint(track.width() / 2, y));
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(track.height() / 2));
    QTest::mouseMove(window, at(track.height() / 2 - 30));
    flush();
    std::vector<double> costs;
    costs.reserve(static_cast<std::size_t>(moves));
    int y = track.height() / 2 - 30;
    int step = -3;
    for (int i = 0; i < moves; ++i) {
        if (y < 10 || y > track.height() - 10) {
            step = -step;
        }
        y += step;
        const double before = threadCpuMillis();
        QTest::mouseMove(window, at(y));
        flush();
        costs.push_back(threadCpuMillis() - before);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(y));
    flush();
    return costs;
}

ScenePanel* openPanel(AppStateNotifiers& notifiers, Navigator& navigator) {
    Zone zone("Garden");
    SceneRuntimeState state = SceneRuntimeState::withDefaults(0);
    state.playState = SceneState::running;
    zone.scenes.push_back(ZoneScene{"Sunset", 1, 0, state});
    notifiers.zones.setValue(newList<Zone>({zone}));
    openScenePanel(*navigator.routeContent(0), zone.scenes.front(), {}, {});
    test::settle();
    auto* panel = qobject_cast<ScenePanel*>(navigator.topContent());
    test::settle();
    return panel;
}

VerticalSlider& dimmerOf(ScenePanel& panel) {
    return qobject_cast<MainTab*>(panel.tabBar().tabs().front().view)->dimmerSlider();
}

// The real agent and engine against one simulated controller: each move,
// `period` apart, from its delivery to the frame the controller read; false
// when the goal (`goalMillis` at the 99th percentile) was missed or nothing
// could be measured.
bool controllerLatency(const test::SimIdentity& identity, int hostIndex, int moves,
                       std::chrono::milliseconds period, double goalMillis, const char* what) {
    test::LabHost host(hostIndex);
    test::HostedSimController sim(host, identity);
    test::installLogin(*sim, {.key = benchKey});
    test::answerAsAController(*sim);

    QTemporaryDir folder;
    test::CallLog calls;
    AppServices services(test::labAppMakers(calls, [&folder] {
        return AppSettings::load(Preferences(folder.filePath(QStringLiteral("preferences.ini"))),
                                 std::make_shared<test::MemorySecretStore>());
    }));
    std::unique_ptr<MainWindow> window = test::startShownMainWindow(services);
    ControllerAgent& agent = services.agent();
    agent.start();
    const DevicePtr device = DeviceCreator::createDevice(
        identity.identifier, 1, identity.name, identity.serial, host.hostAddress(), {.port = 2431});
    agent.connectLocal(*device);
    if (!test::waitUntil([&] { return services.notifiers().currentDevice.value() != nullptr; },
                         10000)) {
        std::fprintf(stderr, "%s did not connect\n", identity.name.c_str());
        return false;
    }
    test::settle();
    ScenePanel* panel = openPanel(services.notifiers(), window->remoteApp().navigator());
    if (panel == nullptr) {
        std::fprintf(stderr, "the scene panel did not open\n");
        return false;
    }
    QWidget& track = dimmerOf(*panel).track();
    QWindow* shown = track.window()->windowHandle();
    const auto at = [&](int y) {
        return track.mapTo(track.window(), QPoint(track.width() / 2, y));
    };
    int y = track.height() / 2;
    QTest::mousePress(shown, Qt::LeftButton, Qt::NoModifier, at(y));
    y -= 30;
    QTest::mouseMove(shown, at(y));
    flush();
    sim->clearFrames();
    std::vector<double> millis;
    int step = -3;
    for (int i = 0; i < moves; ++i) {
        const auto due = Clock::now() + period;
        if (y < 10 || y > track.height() - 10) {
            step = -step;
        }
        y += step;
        const std::size_t before = sim->frames().size();
        const auto moved = Clock::now();
        QTest::mouseMove(shown, at(y));
        flush();
        if (!sim->waitForFrames(before + 1, std::chrono::milliseconds(2000))) {
            std::fprintf(stderr, "move %d reached no controller\n", i);
            continue;
        }
        const auto frames = sim->frames();
        millis.push_back(
            std::chrono::duration<double, std::milli>(frames[before].receivedAt - moved).count());
        while (Clock::now() < due) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    QTest::mouseRelease(shown, Qt::LeftButton, Qt::NoModifier, at(y));
    flush();
    agent.disconnect(DisconnectCause::asked);
    test::settle();
    if (millis.empty()) {
        return false;
    }
    const double p99 = percentile(millis, 0.99);
    std::printf("From a Dimmer move to the frame at %s:\n", what);
    std::printf("  median %.3f ms, p99 %.3f ms, max %.3f ms over %zu moves\n",
                percentile(millis, 0.5), p99, percentile(millis, 1.0), millis.size());
    std::printf("goal: p99 under %.1f ms: %s\n", goalMillis, p99 < goalMillis ? "met" : "missed");
    return p99 < goalMillis;
}

}  // namespace

int main(int argc, char** argv) {
    int moves = 2000;
    int labMoves = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--moves") == 0) {
            moves = std::max(10, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--lab-moves") == 0) {
            labMoves = std::max(10, std::atoi(argv[i + 1]));
        }
    }
    // The lab's namespaces are entered while the process has one thread.
    const bool lab = geteuid() == 0;
    if (lab) {
        test::enterLabNamespace();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!theme::applyAppFont()) {
        std::fprintf(stderr, "the program's fonts did not load\n");
        return 1;
    }
    // The engine's own lines would distort the timing.
    setLogSink([](std::string_view) {});
    LoginKey::set(benchKey);
    auto fakes = std::make_unique<test::FakeServices>();
    std::unique_ptr<MainWindow> window = test::startShownMainWindow(fakes->services());
    ScenePanel* panel = openPanel(fakes->notifiers(), window->remoteApp().navigator());
    if (panel == nullptr) {
        std::fprintf(stderr, "the scene panel did not open\n");
        return 1;
    }
    auto* main = qobject_cast<MainTab*>(panel->tabBar().tabs().front().view);

    std::printf("One pointer move on a scene slider, handled and repainted (main thread CPU):\n");
    bool met = true;
    for (const auto& [name, slider] : std::vector<std::pair<const char*, VerticalSlider*>>{
             {"Dimmer", &main->dimmerSlider()},
             {"Hue (recolours the Sat track)", main->hueSlider()},
             {"Sat", main->saturationSlider()}}) {
        fakes->clearCalls();
        const std::vector<double> costs = dragCosts(*slider, moves);
        const double median = percentile(costs, 0.5);
        std::printf("  %-30s median %.3f ms, p99 %.3f ms over %d moves (%zu commands)\n", name,
                    median, percentile(costs, 0.99), moves, fakes->calls().size());
        met = met && median < moveGoalMillis;
    }
    std::printf("goal: median under %.1f ms: %s\n", moveGoalMillis, met ? "met" : "missed");
    window.reset();
    fakes.reset();
    if (!lab) {
        std::printf("not root: no lab network, so no controller figures\n");
        return 0;
    }
    // Unpaced: a Brond 3 sends every message the moment it arrives; moves at
    // 100 Hz.
    controllerLatency({.identifier = DeviceIdentifier::brond3A, .serial = 30, .name = "B3"}, 1,
                      labMoves, std::chrono::milliseconds(10), unpacedGoalMillis,
                      "a simulated Brond 3 (unpaced), moves at 100 Hz");
    // Paced: a Talvo 11 sends at most 20 messages a second, so a move may
    // wait for the next slot; moves at 16 Hz.
    controllerLatency({.identifier = DeviceIdentifier::talvo11A, .serial = 11, .name = "T11"}, 2,
                      std::max(10, labMoves / 4), std::chrono::milliseconds(62),
                      pacedIntervalMillis + 2.0,
                      "a simulated Talvo 11 (paced, one message per 50 ms), moves at 16 Hz");
    return 0;
}

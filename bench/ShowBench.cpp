// The real program on a large show, as its users see it: a simulated Talvo 11
// whose show map has 64 zones of 64 scenes (4,096 scenes, all favourites at
// the first connection, so the Home page shows every one of them). After the
// connection the program asks for the state of every scene, paced at the
// controller's 20 messages a second, for more than three minutes; meanwhile
// a user taps a tile. Measured from outside the program, on an X display of
// its own (Xvfb) whose test input does the taps: the time from the
// connection to the Home page shown, each tap to its tile lit on the screen
// and to its frame at the controller, what the program's main thread and
// the whole process cost while the sweep runs, and the resident memory. It
// runs in a lab network of its own (root is needed for the network
// namespaces; nothing leaves the machine).
//
//   show_bench [--taps 1,10,60]   seconds after the Home page is shown

#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramLab.hpp"
#include "XScreen.hpp"
#include "device/log/Log.hpp"
#include "support/Lab.hpp"
#include "support/LabWorld.hpp"
#include "support/Wait.hpp"

namespace {

using namespace qr;
using namespace qr::test;
using Clock = std::chrono::steady_clock;

constexpr int zoneCount = 64;
constexpr int scenesPerZone = 64;
constexpr double sendIntervalMillis = 50;  // a Talvo 11 takes 20 messages a second
constexpr double tapGoalMillis = sendIntervalMillis + 2;
constexpr double litGoalMillis = 16;
constexpr double mainThreadGoalPercent = 10;
// What the screen shows (the main window's size, a scene tile's look).
constexpr QSize windowSize(1024, 600);
constexpr QRgb idleTileColour = 0xFF4D3E55;
constexpr int tileHeight = 80;
constexpr int tileGap = 10;

LabControllerSetup largeShow() {
    return talvo11GridShow(zoneCount, scenesPerZone, 64064);
}

std::vector<int> tapSeconds(int argc, char** argv) {
    std::string list = "1,10,60";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--taps") == 0) {
            list = argv[i + 1];
        }
    }
    std::vector<int> out;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        out.push_back(std::atoi(item.c_str()));
    }
    return out;
}

double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

std::size_t framesWith(LabController& controller, OpCode op) {
    std::size_t count = 0;
    for (const SimFrame& frame : controller.sim().frames()) {
        count += frame.hasCode(op) ? 1U : 0U;
    }
    return count;
}

// When the n-th frame (from 0) with that op code arrived.
std::optional<Clock::time_point> frameArrival(LabController& controller, OpCode op,
                                              std::size_t n) {
    std::size_t seen = 0;
    for (const SimFrame& frame : controller.sim().frames()) {
        if (frame.hasCode(op) && seen++ == n) {
            return frame.receivedAt;
        }
    }
    return std::nullopt;
}

// When the program's first frame over TCP arrived: its connection.
std::optional<Clock::time_point> firstTcpFrame(LabController& controller) {
    for (const SimFrame& frame : controller.sim().frames()) {
        if (frame.link == SimLink::tcp) {
            return frame.receivedAt;
        }
    }
    return std::nullopt;
}

// The top left corner of a scene tile in a grab of the window: a column of
// the tile colour as tall as a tile, a gap, and the tile of the next row
// (the Home page of this show has rows of tiles and nothing else looks so).
std::optional<QPoint> findTile(const QImage& window) {
    const QRgb tile = idleTileColour;
    const auto isTileRun = [](int length) {
        return length >= tileHeight - 2 && length <= tileHeight;
    };
    for (int x = 0; x < window.width(); x += 3) {
        int y = 0;
        while (y < window.height()) {
            if (window.pixel(x, y) != tile) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < window.height() && window.pixel(x, y) == tile) {
                ++y;
            }
            const int gapTop = y;
            while (y < window.height() && window.pixel(x, y) != tile) {
                ++y;
            }
            const int nextTop = y;
            while (y < window.height() && window.pixel(x, y) == tile) {
                ++y;
            }
            if (isTileRun(gapTop - top) && nextTop - gapTop >= tileGap - 1 &&
                nextTop - gapTop <= tileGap + 2 && isTileRun(y - nextTop)) {
                return QPoint(x, top);
            }
            y = nextTop;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> taps = tapSeconds(argc, argv);
    if (geteuid() != 0) {
        std::printf("not root: no lab network, so no large-show figures\n");
        return 0;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("no Xvfb: no large-show figures\n");
        return 0;
    }
    enterLabNamespace();
    QCoreApplication application(argc, argv);
    setLogSink([](std::string_view) {});

    LabWorld::Options options;
    options.controllers = {largeShow()};
    options.cloud = false;
    LabWorld world(options);
    LabController& controller = world.controller(0);

    QTemporaryDir work;
    const std::filesystem::path root(work.path().toStdString());
    world.writeBuildSettings(root / "build-settings.ini");

    const bench::Display display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    const bench::XScreen screen(display.name());
    if (!screen.opened()) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }

    bench::ProgramRun run(controller, root);
    const std::optional<int> pid = run.pid();
    if (!pid) {
        return 1;
    }
    // The Home page is shown once its tiles are on the screen.
    std::optional<QRect> window;
    std::optional<QPoint> tile;
    waitUntil(
        [&] {
            window = screen.windowAtLeast(windowSize);
            tile = window ? findTile(screen.grab(*window)) : std::nullopt;
            return tile.has_value();
        },
        120000);
    const Clock::time_point homeAt = Clock::now();
    if (!tile) {
        std::fprintf(stderr, "the Home page never showed its tiles\n");
        return 1;
    }
    const std::optional<Clock::time_point> connectAt = firstTcpFrame(controller);
    const double mainBefore = bench::mainThreadCpuSeconds(*pid);
    const double processBefore = bench::cpuSeconds(*pid);
    const std::size_t statusBefore = framesWith(controller, OpCode::sceneStatus);

    std::printf("Program on a simulated Talvo 11 with a show of %d zones x %d scenes, on Xvfb:\n",
                zoneCount, scenesPerZone);
    if (connectAt) {
        std::printf("  connection to Home shown %.2f s (reported; no goal)\n",
                    millisBetween(*connectAt, homeAt) / 1000.0);
    }
    // The middle of the tile's left edge: the name is drawn further in.
    const QPoint target = window->topLeft() + *tile + QPoint(2, tileHeight / 2);
    bool allMet = true;
    for (const int second : taps) {
        spinFor(static_cast<int>(
            std::max(0.0, second * 1000.0 - millisBetween(homeAt, Clock::now()))));
        const std::size_t triggers = framesWith(controller, OpCode::sceneTrigger);
        const QRgb before = screen.pixel(target);
        const Clock::time_point tapAt = Clock::now();
        screen.tap(target);
        std::optional<Clock::time_point> litAt;
        waitUntil(
            [&] {
                if (!litAt && screen.pixel(target) != before) {
                    litAt = Clock::now();
                }
                return litAt && framesWith(controller, OpCode::sceneTrigger) > triggers;
            },
            10000);
        const std::optional<Clock::time_point> frameAt =
            frameArrival(controller, OpCode::sceneTrigger, triggers);
        std::printf("  tap %2d s after Home shown:", second);
        if (litAt) {
            const double lit = millisBetween(tapAt, *litAt);
            std::printf(" tile lit on the screen after %.1f ms (goal < %.0f ms): %s;", lit,
                        litGoalMillis, verdict(lit < litGoalMillis));
            allMet = allMet && lit < litGoalMillis;
        } else {
            std::printf(" tile never lit;");
            allMet = false;
        }
        if (frameAt) {
            const double latency = millisBetween(tapAt, *frameAt);
            std::printf(" its frame at the controller after %.1f ms (goal < %.0f ms): %s\n",
                        latency, tapGoalMillis, verdict(latency < tapGoalMillis));
        } else {
            std::printf(" its frame never reached the controller: MISSED\n");
        }
    }
    const double seconds = millisBetween(homeAt, Clock::now()) / 1000.0;
    const double mainPercent = (bench::mainThreadCpuSeconds(*pid) - mainBefore) * 100.0 / seconds;
    const double processPercent = (bench::cpuSeconds(*pid) - processBefore) * 100.0 / seconds;
    const std::size_t answered = framesWith(controller, OpCode::sceneStatus) - statusBefore;
    std::printf(
        "  during the sweep (%.0f s from Home shown, %zu status requests answered meanwhile):\n",
        seconds, answered);
    std::printf("    main thread %.1f %% of one core (goal < %.0f %%): %s\n", mainPercent,
                mainThreadGoalPercent, verdict(mainPercent < mainThreadGoalPercent));
    std::printf("    whole process %.1f %% of one core (reported; no goal)\n", processPercent);
    std::printf("  resident memory %.1f MB (reported; no goal)\n", bench::residentMegabytes(*pid));
    return 0;
}

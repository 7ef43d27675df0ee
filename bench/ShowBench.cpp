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
// Then shows of many zones, as many as the download cap admits: for each
// size a Talvo 11 whose show map has that many zones "Zone n", the first
// 10,000 of them with one scene each (so the Home page has up to 10,000
// cards), written as tightly as the program reads a show map. Measured: the
// time from the map's last block at the controller to the Home page shown
// with its first card and the rail with its first zone, what the main thread
// spent meanwhile, a tap on the first tile to its tile lit and its frame at
// the controller, and the peak resident memory.
//
// Last a show of the most scenes: 30 zones of 2,000 scenes each, all
// favourites (the most scenes a show map may give a zone).
//
//   show_bench [--taps 1,10,60]          seconds after the Home page is shown
//              [--zones 1000,10000,100000]  the sizes of the many-zone shows
//              [--scene-heavy-zones 30]  the zones of that last show (0: none)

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
#include "support/LabControllers.hpp"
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

std::vector<int> numberList(int argc, char** argv, const char* option, std::string list) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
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
std::optional<Clock::time_point> frameArrival(LabController& controller, OpCode op, std::size_t n) {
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

// What a tap on a tile gave: its tile lit on the screen, its frame at the
// controller, each after how long; none for what did not come within 10 s.
struct Tap {
    std::optional<double> litMillis;
    std::optional<double> frameMillis;
};

Tap tapTile(const bench::XScreen& screen, LabController& controller, QPoint target) {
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
    Tap tap;
    if (litAt) {
        tap.litMillis = millisBetween(tapAt, *litAt);
    }
    if (const auto frameAt = frameArrival(controller, OpCode::sceneTrigger, triggers)) {
        tap.frameMillis = millisBetween(tapAt, *frameAt);
    }
    return tap;
}

// The 64 x 64 show: Home shown, then taps during the status sweep.
int runSweep(const std::vector<int>& taps, const bench::XScreen& screen) {
    bench::OneControllerLab lab(largeShow());
    LabController& controller = lab.controller();
    bench::ProgramRun run(controller, lab.root());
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
        spinFor(
            static_cast<int>(std::max(0.0, second * 1000.0 - millisBetween(homeAt, Clock::now()))));
        const Tap tap = tapTile(screen, controller, target);
        std::printf("  tap %2d s after Home shown:", second);
        if (tap.litMillis) {
            const double lit = *tap.litMillis;
            std::printf(" tile lit on the screen after %.1f ms (goal < %.0f ms): %s;", lit,
                        litGoalMillis, verdict(lit < litGoalMillis));
            allMet = allMet && lit < litGoalMillis;
        } else {
            std::printf(" tile never lit;");
            allMet = false;
        }
        if (tap.frameMillis) {
            const double latency = *tap.frameMillis;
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

// Shows of many zones: the cap the download admits, and the goals a show
// within it must meet from its download on.
constexpr std::size_t downloadCapBytes = 4 * 1024 * 1024;
constexpr std::size_t fileBlockBytes = 512;
constexpr int zonesWithScenes = 10000;
constexpr double shownGoalSeconds = 2;
constexpr double memoryGoalMegabytes = 400;
constexpr int shownLimitMillis = 150000;
// The rail's zone list begins below its three entries and the "Zones" header;
// a zone's picture is drawn from x = 20 to 44 in the zone colour.
constexpr QRect railZonePictures(20, 300, 24, 280);
constexpr QRgb zoneColour = 0xFFBFAFC7;
// The page begins after the rail and the Home page's inset.
constexpr int homeCardsLeft = 272 + 72;

// A show of many zones "Zone n", the first `withScenes` of them with
// `scenesPerZone` scenes "Scene n" each, numbered from 1 in zone order.
struct ManyZones {
    int zones = 0;
    int withScenes = 0;
    int scenesPerZone = 1;
};

std::vector<LabZone> manyZones(const ManyZones& show) {
    std::vector<LabZone> zones;
    zones.reserve(static_cast<std::size_t>(show.zones));
    int index = 0;
    for (int z = 0; z < show.zones; ++z) {
        LabZone zone{.name = "Zone " + std::to_string(z + 1)};
        for (int i = 0; z < show.withScenes && i < show.scenesPerZone; ++i) {
            ++index;
            zone.scenes.push_back({.index = index, .name = "Scene " + std::to_string(index)});
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

// The left edge of a tile on the Home page: a column of the tile colour as
// tall as a tile, right of the rail.
std::optional<QPoint> findCardTile(const QImage& window) {
    for (int x = homeCardsLeft; x < window.width(); x += 7) {
        int run = 0;
        for (int y = 0; y < window.height(); ++y) {
            if (window.pixel(x, y) == idleTileColour) {
                ++run;
                continue;
            }
            if (run >= tileHeight - 2 && run <= tileHeight) {
                return QPoint(x, y - run);
            }
            run = 0;
        }
    }
    return std::nullopt;
}

bool railShowsZones(const QImage& window) {
    for (int y = railZonePictures.top(); y <= railZonePictures.bottom(); ++y) {
        for (int x = railZonePictures.left(); x <= railZonePictures.right(); ++x) {
            if (window.pixel(x, y) == zoneColour) {
                return true;
            }
        }
    }
    return false;
}

int runManyZones(const ManyZones& show, const bench::XScreen& screen) {
    LabControllerSetup setup = talvo11GridShow(0, 0, 70000);
    setup.zones = manyZones(show);
    setup.showMapLayout = ShowMapLayout::tight;
    const std::size_t bytes = labShowMap(setup).size();
    std::printf(
        "Program on a simulated Talvo 11 with a show of %d zones (%d with %d scenes), "
        "a show map of %zu bytes (the cap admits %zu), on Xvfb:\n",
        show.zones, show.withScenes, show.scenesPerZone, bytes, downloadCapBytes);
    if (bytes > downloadCapBytes) {
        std::printf("  beyond the download cap: not measured\n");
        return 0;
    }
    bench::OneControllerLab lab(std::move(setup));
    LabController& controller = lab.controller();
    bench::ProgramRun run(controller, lab.root());
    const std::optional<int> pid = run.pid();
    if (!pid) {
        return 1;
    }
    const std::size_t blocks = (bytes + fileBlockBytes - 1) / fileBlockBytes;
    if (!waitUntil([&] { return framesWith(controller, OpCode::readFile) >= blocks; }, 600000)) {
        std::printf("  the show map was never downloaded\n");
        return 1;
    }
    const double mainAtDownload = bench::mainThreadCpuSeconds(*pid);
    const Clock::time_point downloadedAt =
        frameArrival(controller, OpCode::readFile, blocks - 1).value_or(Clock::now());

    std::optional<QRect> window;
    std::optional<QPoint> tile;
    waitUntil(
        [&] {
            window = screen.windowAtLeast(windowSize);
            if (!window) {
                return false;
            }
            const QImage shown = screen.grab(*window);
            tile = findCardTile(shown);
            return tile.has_value() && railShowsZones(shown);
        },
        shownLimitMillis);
    const Clock::time_point shownAt = Clock::now();
    const double seconds = millisBetween(downloadedAt, shownAt) / 1000.0;
    const double mainSeconds = bench::mainThreadCpuSeconds(*pid) - mainAtDownload;
    bool met = true;
    if (!tile) {
        std::printf("  Home and the rail not shown within %.0f s of the download: MISSED\n",
                    seconds);
        met = false;
    } else {
        std::printf("  download to Home and the rail shown %.2f s (goal < %.0f s): %s\n", seconds,
                    shownGoalSeconds, verdict(seconds < shownGoalSeconds));
        met = seconds < shownGoalSeconds;
    }
    std::printf("    main thread busy meanwhile %.2f s, %.0f %% of one core\n", mainSeconds,
                seconds > 0 ? mainSeconds * 100.0 / seconds : 0.0);
    // The program asks for the scenes' states once it has published the
    // zones: what came before that is reading the map and the favourites.
    if (const auto asked = frameArrival(controller, OpCode::sceneStatus, 0)) {
        std::printf(
            "    of which the map read and the favourites stored, up to the first status "
            "request: %.2f s\n",
            millisBetween(downloadedAt, *asked) / 1000.0);
    }
    if (tile) {
        spinFor(1000);
        const QPoint target = window->topLeft() + *tile + QPoint(2, tileHeight / 2);
        const double mainBefore = bench::mainThreadCpuSeconds(*pid);
        const Clock::time_point tapFrom = Clock::now();
        const Tap tap = tapTile(screen, controller, target);
        std::printf(
            "  tap 1 s after Home shown: tile lit after %s, its frame at the controller "
            "after %s\n",
            tap.litMillis ? (std::to_string(*tap.litMillis) + " ms").c_str() : "never",
            tap.frameMillis ? (std::to_string(*tap.frameMillis) + " ms").c_str() : "never");
        met = met && tap.litMillis && tap.frameMillis;
        spinFor(5000);
        const double busy = (bench::mainThreadCpuSeconds(*pid) - mainBefore) * 100.0 /
                            (millisBetween(tapFrom, Clock::now()) / 1000.0);
        std::printf(
            "    main thread %.1f %% of one core over the tap and the 5 s after it "
            "(reported; no goal)\n",
            busy);
    }
    const double peak = bench::peakMegabytes(*pid);
    std::printf("  peak resident memory %.1f MB (goal < %.0f MB): %s\n", peak, memoryGoalMegabytes,
                verdict(peak < memoryGoalMegabytes));
    met = met && peak < memoryGoalMegabytes;
    std::printf("  all goals: %s\n", verdict(met));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> taps = numberList(argc, argv, "--taps", "1,10,60");
    const std::vector<int> sizes = numberList(argc, argv, "--zones", "1000,10000,100000");
    const int sceneHeavyZones = numberList(argc, argv, "--scene-heavy-zones", "30").at(0);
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
    int failed = runSweep(taps, screen);
    for (const int zones : sizes) {
        failed |= runManyZones({zones, std::min(zones, zonesWithScenes), 1}, screen);
    }
    if (sceneHeavyZones > 0) {
        // As many scenes in each zone as a show map may give one.
        failed |= runManyZones({sceneHeavyZones, sceneHeavyZones, 2000}, screen);
    }
    return failed;
}

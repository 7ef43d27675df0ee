// The real program connected to a controller, as its users run it: its
// resident memory once the Home page of the reconnected controller is shown
// (no web view open), the GL libraries it has mapped by then, and what it
// costs when nothing happens, all its threads together. It runs in a lab
// network of its own beside a simulated Brond 3 (root is needed for the
// network namespaces; nothing leaves the machine), in a profile of its own
// whose preferences name the controller as the one connected last: first
// offscreen, then on an X display of its own (Xvfb), where a bare Qt window
// (bare_window) measured in the same way is its anchor. Then, offscreen, the
// program resting on its Connect page with many controllers listed (each on
// a lab host of its own), connected to none.
//
//   program_bench [--idle-seconds S] [--rounds N] [--listed-controllers N]

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchOptions.hpp"
#include "ProgramLab.hpp"
#include "device/log/Log.hpp"
#include "support/Lab.hpp"
#include "support/LabWorld.hpp"
#include "support/Wait.hpp"

namespace {

using namespace qr;
using namespace qr::bench;
using namespace qr::test;

constexpr double offscreenGoalMegabytes = 45.0;
constexpr double displayGoalRatio = 1.5;
constexpr double idleGoalPercent = 1.0;
// The bare window rests as long as the program is given to settle.
constexpr int settleMillis = 3000;
// The polling round of the start (5 s) and its notice (4 s) are over by then.
constexpr int pollingSettleMillis = 7000;

// The GL implementation's libraries the process has mapped: the drivers and
// what they bring (the toolkit's GUI module links only the vendor-neutral
// dispatch libraries, libGLX, libEGL, libOpenGL and libGLdispatch, which
// load a driver when a context is first made).
std::vector<std::string> glLibraries(int pid) {
    static const char* const drivers[] = {"libGLX_mesa", "libEGL_mesa", "_dri.so",
                                          "libLLVM",     "libgallium",  "libglapi",
                                          "libGL.so",    "libvulkan",   "libgbm"};
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::string path = line.substr(slash);
        const std::string name = std::filesystem::path(path).filename().string();
        for (const char* driver : drivers) {
            if (name.find(driver) != std::string::npos &&
                std::find(found.begin(), found.end(), name) == found.end()) {
                found.push_back(name);
            }
        }
    }
    return found;
}

std::string listed(const std::vector<std::string>& names) {
    if (names.empty()) {
        return "none";
    }
    std::string out;
    for (const std::string& name : names) {
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bare window on the display, after the program's settling time.
std::optional<int> startBareWindow(QProcess& bare) {
    bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bare.setStandardOutputFile(QProcess::nullDevice());
    bare.start(QStringLiteral(QR_BARE_WINDOW_PATH), QStringList{});
    if (!bare.waitForStarted(10000)) {
        std::fprintf(stderr, "the bare window did not start\n");
        return std::nullopt;
    }
    spinFor(settleMillis);
    if (bare.state() != QProcess::Running) {
        std::fprintf(stderr, "the bare window ended\n");
        return std::nullopt;
    }
    return static_cast<int>(bare.processId());
}

void stopBareWindow(QProcess& bare) {
    bare.terminate();
    if (!bare.waitForFinished(5000)) {
        bare.kill();
        bare.waitForFinished(5000);
    }
}

// The program started afresh (nothing to reconnect) among `count` simulated
// Brond 3s: its idle CPU once every one was polled and the start's polling
// round has ended, the Connect page listing them all.
bool idleWithListedControllers(int count, int idleSeconds) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LabWorld::Options options;
    const LabControllerSetup model = standardLabControllers()[1];
    options.controllers.clear();
    for (int i = 0; i < count; ++i) {
        LabControllerSetup setup = model;
        setup.identity.serial += static_cast<std::uint32_t>(i);
        setup.identity.name += " " + std::to_string(i + 1);
        options.controllers.push_back(std::move(setup));
    }
    options.cloud = false;
    LabWorld world(options);

    QTemporaryDir work;
    const std::filesystem::path root(work.path().toStdString());
    world.writeBuildSettings(root / "build-settings.ini");
    std::filesystem::create_directories(root / "profile");
    LabProgram program(LabProgram::Options{
        .executable = QR_PROGRAM_PATH,
        .buildSettings = root / "build-settings.ini",
        .profile = root / "profile",
        .certificateFile = {},
        .certificatePin = {},
        .forwardOutput = false,
    });
    const auto polled = [&](std::size_t position) {
        for (const SimFrame& frame : world.controller(position).sim().frames()) {
            if (frame.hasCode(OpCode::poll)) {
                return true;
            }
        }
        return false;
    };
    const bool everyOne = waitUntil(
        [&] {
            for (std::size_t i = 0; i < world.controllerCount(); ++i) {
                if (!polled(i)) {
                    return false;
                }
            }
            return true;
        },
        30000);
    if (!everyOne) {
        std::fprintf(stderr, "the program did not poll all %d controllers\n", count);
        return false;
    }
    spinFor(pollingSettleMillis);
    const std::optional<int> pid = programPid(program);
    if (!pid) {
        std::fprintf(stderr, "the program is not running\n");
        return false;
    }
    const double before = cpuSeconds(*pid);
    spinFor(idleSeconds * 1000);
    const double percent = (cpuSeconds(*pid) - before) * 100.0 / idleSeconds;
    std::printf("Program on its Connect page listing %d simulated controllers, offscreen:\n",
                count);
    std::printf("  idle CPU %.2f %% of one core over %d s, whole process (goal < %.0f %%): %s\n",
                percent, idleSeconds, idleGoalPercent,
                percent < idleGoalPercent ? "met" : "MISSED");
    program.stop();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = bench::intOption(argc, argv, "--idle-seconds", 20);
    const int rounds = std::max(1, bench::intOption(argc, argv, "--rounds", 3));
    const int listedControllers =
        std::max(1, bench::intOption(argc, argv, "--listed-controllers", 40));
    if (geteuid() != 0) {
        std::printf("not root: no lab network, so no program figures\n");
        return 0;
    }
    enterLabNamespace();
    QCoreApplication application(argc, argv);
    setLogSink([](std::string_view) {});
    // Its own lab first: the hosts of two labs would share addresses.
    if (!idleWithListedControllers(listedControllers, idleSeconds)) {
        return 1;
    }

    OneControllerLab lab(standardLabControllers()[1]);
    LabController& controller = lab.controller();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        ProgramRun run(controller, lab.root());
        const std::optional<int> pid = run.settled();
        if (!pid) {
            return 1;
        }
        const double megabytes = residentMegabytes(*pid);
        const std::vector<std::string> gl = glLibraries(*pid);
        std::printf("Program connected to a simulated Brond 3, Home page shown, offscreen:\n");
        std::printf("  resident memory %.1f MB (goal < %.0f MB): %s\n", megabytes,
                    offscreenGoalMegabytes, megabytes < offscreenGoalMegabytes ? "met" : "MISSED");
        std::printf("  GL libraries mapped: %s (goal none): %s\n", listed(gl).c_str(),
                    gl.empty() ? "met" : "MISSED");

        const double before = cpuSeconds(*pid);
        spinFor(idleSeconds * 1000);
        const double percent = (cpuSeconds(*pid) - before) * 100.0 / idleSeconds;
        std::printf(
            "  idle CPU %.2f %% of one core over %d s, whole process (goal < %.0f %%): %s\n",
            percent, idleSeconds, idleGoalPercent, percent < idleGoalPercent ? "met" : "MISSED");
    }

    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("no Xvfb: no figures on a display\n");
        return 0;
    }
    const Display display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The two take turns on the one display.
    std::vector<double> programMegabytes;
    std::vector<double> bareMegabytes;
    std::vector<std::string> programGl;
    std::vector<std::string> bareGl;
    for (int round = 0; round < rounds; ++round) {
        {
            ProgramRun run(controller, lab.root());
            const std::optional<int> pid = run.settled();
            if (!pid) {
                return 1;
            }
            programMegabytes.push_back(residentMegabytes(*pid));
            for (const std::string& name : glLibraries(*pid)) {
                if (std::find(programGl.begin(), programGl.end(), name) == programGl.end()) {
                    programGl.push_back(name);
                }
            }
        }
        QProcess bare;
        const std::optional<int> pid = startBareWindow(bare);
        if (!pid) {
            return 1;
        }
        bareMegabytes.push_back(residentMegabytes(*pid));
        bareGl = glLibraries(*pid);
        stopBareWindow(bare);
    }
    const double program = median(programMegabytes);
    const double bare = median(bareMegabytes);
    const double ratio = program / bare;
    std::printf("The same on an X display (Xvfb), %d rounds, against a bare Qt window there:\n",
                rounds);
    std::printf(
        "  resident memory median %.1f MB, the bare window's %.1f MB: %.2fx (goal at most "
        "%.1fx): %s\n",
        program, bare, ratio, displayGoalRatio, ratio <= displayGoalRatio ? "met" : "MISSED");
    std::printf("  GL libraries mapped: %s (the bare window's: %s) (goal none): %s\n",
                listed(programGl).c_str(), listed(bareGl).c_str(),
                programGl.empty() ? "met" : "MISSED");
    return 0;
}

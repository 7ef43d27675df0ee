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
#include <sstream>
#include <string>
#include <vector>

#include "BenchOptions.hpp"
#include "core/AppSettings.hpp"
#include "core/Preferences.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/Lab.hpp"
#include "support/LabProgram.hpp"
#include "support/LabWorld.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/Wait.hpp"

namespace {

using namespace qr;
using namespace qr::test;

constexpr double offscreenGoalMegabytes = 45.0;
constexpr double displayGoalRatio = 1.5;
constexpr double idleGoalPercent = 1.0;
// After the first statuses, the Home page builds its cards; then it rests.
constexpr int settleMillis = 3000;
// The polling round of the start (5 s) and its notice (4 s) are over by then.
constexpr int pollingSettleMillis = 7000;

// The program among the processes of its group (the start script, the bus,
// the keyring and, once a window opened, the web view helper run beside it).
std::optional<int> programPid(const LabProgram& program) {
    for (const int pid : program.groupMembers()) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "quillon-remote") {
            return pid;
        }
    }
    return std::nullopt;
}

double residentMegabytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0;
}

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

// User and system time of the whole process, every thread, in seconds.
double cpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(end + 2));
    std::string skip;
    // Fields 3 to 13, then utime and stime (14 and 15).
    for (int i = 3; i <= 13; ++i) {
        fields >> skip;
    }
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool statusAsked(LabController& controller) {
    for (const SimFrame& frame : controller.sim().frames()) {
        if (frame.hasCode(OpCode::zoneStatus) || frame.hasCode(OpCode::sceneStatus)) {
            return true;
        }
    }
    return false;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program, connected and resting on its Home page, on the display of the
// environment.
class ProgramRun {
public:
    ProgramRun(LabController& controller, const std::filesystem::path& root)
        : controller_(controller) {
        controller.sim().clearFrames();
        const std::filesystem::path profile = root / ("profile-" + std::to_string(++runs_));
        std::filesystem::create_directories(profile / "config" / "quillon-remote");
        const auto device = DeviceCreator::createDevice(
            controller.setup().identity.identifier, controller.setup().identity.firmwareVersion,
            controller.name(), controller.setup().identity.serial, controller.address(),
            {.port = controller.setup().identity.tcpPort});
        auto settings = AppSettings::load(
            Preferences(QString::fromStdString(
                (profile / "config" / "quillon-remote" / "preferences.ini").string())),
            std::make_shared<MemorySecretStore>());
        settings->savePreviousConnectedDevice(previousDeviceTexts(*device));
        settings.reset();
        program_ = std::make_unique<LabProgram>(LabProgram::Options{
            .executable = QR_PROGRAM_PATH,
            .buildSettings = root / "build-settings.ini",
            .profile = profile,
            .certificateFile = {},
            .certificatePin = {},
            .forwardOutput = false,
        });
    }

    // The program's process once its Home page rests; none when it never
    // asked the controller for its scenes.
    std::optional<int> settled() {
        if (!waitUntil([&] { return statusAsked(controller_); }, 30000)) {
            std::fprintf(stderr, "the program never asked the controller for its scenes\n");
            return std::nullopt;
        }
        spinFor(settleMillis);
        const std::optional<int> pid = programPid(*program_);
        if (!pid) {
            std::fprintf(stderr, "the program is not running\n");
        }
        return pid;
    }

    ~ProgramRun() { program_->stop(); }

private:
    static inline int runs_ = 0;
    LabController& controller_;
    std::unique_ptr<LabProgram> program_;
};

// Xvfb on a display of its own, in this network namespace.
class Display {
public:
    Display() {
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server_.waitForStarted(10000)) {
            return;
        }
        QByteArray number;
        waitUntil(
            [&] {
                number += server_.readAllStandardOutput();
                return number.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            10000);
        if (number.contains('\n')) {
            name_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        }
    }

    ~Display() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    // Empty when it did not start.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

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
        setup.identity.serial += i;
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

    LabWorld::Options options;
    options.controllers = {standardLabControllers()[1]};
    options.cloud = false;
    LabWorld world(options);
    LabController& controller = world.controller(0);

    QTemporaryDir work;
    const std::filesystem::path root(work.path().toStdString());
    world.writeBuildSettings(root / "build-settings.ini");

    qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        ProgramRun run(controller, root);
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
            ProgramRun run(controller, root);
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

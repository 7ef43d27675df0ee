// The real program connected to a controller, as its users run it: its
// resident memory once the Home page of the reconnected controller is shown
// (no web view open), and what it costs when nothing happens, all its
// threads together. It runs in a lab network of its own beside a simulated
// Brond 3 (root is needed for the network namespaces; nothing leaves the
// machine), offscreen, in a profile of its own whose preferences name the
// controller as the one connected last.
//
//   program_bench [--idle-seconds S]

#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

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

constexpr double memoryGoalMegabytes = 120.0;
constexpr double idleGoalPercent = 1.0;

// The program among the processes of its group (the start script, the bus
// and the keyring run beside it).
std::optional<int> programPid(const LabProgram& program) {
    for (const int pid : program.groupMembers()) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("quillon-remote", 0) == 0) {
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

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = bench::intOption(argc, argv, "--idle-seconds", 20);
    if (geteuid() != 0) {
        std::printf("not root: no lab network, so no program figures\n");
        return 0;
    }
    enterLabNamespace();
    QCoreApplication application(argc, argv);
    setLogSink([](std::string_view) {});

    LabWorld::Options options;
    options.controllers = {standardLabControllers()[1]};
    options.cloud = false;
    LabWorld world(options);
    LabController& controller = world.controller(0);

    QTemporaryDir work;
    const std::filesystem::path root(work.path().toStdString());
    const std::filesystem::path profile = root / "profile";
    std::filesystem::create_directories(profile / "config" / "quillon-remote");
    world.writeBuildSettings(root / "build-settings.ini");
    const auto device = DeviceCreator::createDevice(
        controller.setup().identity.identifier, controller.setup().identity.firmwareVersion,
        controller.name(), controller.setup().identity.serial, controller.address(),
        {.port = controller.setup().identity.tcpPort});
    {
        auto settings = AppSettings::load(
            Preferences(QString::fromStdString(
                (profile / "config" / "quillon-remote" / "preferences.ini").string())),
            std::make_shared<MemorySecretStore>());
        settings->savePreviousConnectedDevice(previousDeviceTexts(*device));
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    LabProgram program(LabProgram::Options{
        .executable = QR_PROGRAM_PATH,
        .buildSettings = root / "build-settings.ini",
        .profile = profile,
        .forwardOutput = false,
    });
    if (!waitUntil([&] { return statusAsked(controller); }, 30000)) {
        std::fprintf(stderr, "the program never asked the controller for its scenes\n");
        return 1;
    }
    // The Home page builds its cards from the first statuses; then it rests.
    spinFor(3000);
    const std::optional<int> pid = programPid(program);
    if (!pid) {
        std::fprintf(stderr, "the program is not running\n");
        return 1;
    }
    const double megabytes = residentMegabytes(*pid);
    std::printf("Program connected to a simulated Brond 3, Home page shown:\n");
    std::printf("  resident memory %.1f MB (goal < %.0f MB): %s\n", megabytes,
                memoryGoalMegabytes, megabytes < memoryGoalMegabytes ? "met" : "missed");

    const double before = cpuSeconds(*pid);
    spinFor(idleSeconds * 1000);
    const double percent = (cpuSeconds(*pid) - before) * 100.0 / idleSeconds;
    std::printf("  idle CPU %.2f %% of one core over %d s, whole process (goal < %.0f %%): %s\n",
                percent, idleSeconds, idleGoalPercent, percent < idleGoalPercent ? "met" : "missed");
    program.stop();
    return 0;
}

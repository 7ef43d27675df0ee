/*
 * Reads a process's CPU time and memory from /proc, finds the program among its process group by
 * name, and sets up a lab with one simulated controller. ProgramRun writes a fresh profile whose
 * preferences name that controller as the one connected last, starts the program on it and stops
 * it when destroyed. Its settled waits for the program's first zone or scene status request, then
 * lets it rest. Display starts Xvfb and takes the display number the server prints on its standard
 * output.
 */
#include "ProgramLab.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/AppSettings.hpp"
#include "core/Preferences.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/MemorySecretStore.hpp"
#include "support/Wait.hpp"

namespace qr::bench {

using namespace qr::test;

namespace {

// After the first statuses, the Home page builds its cards; then it rests.
constexpr int settleMillis = 3000;

double statCpuSeconds(const std::string& statFile) {
    std::ifstream stat(statFile);
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    // Parsing starts after the last ')' and its space, at field 3, because the command name inside
    // the parentheses may itself hold spaces or parentheses.
    std::istringstream fields(line.substr(end + 2));
    std::string skip;
    // Fields 3 to 13, then utime and stime (14 and 15).
    for (int i = 3; i <= 13; ++i) {
        fields >> skip;
    }
    long long user = 0;
    long long system = 0;
    // utime and stime are in clock ticks, so dividing by _SC_CLK_TCK gives seconds: for example,
    // 250 ticks at 100 Hz is 2.5 s; an unreadable file or a line without ')' gives 0.
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Counts a request from any frame recorded since the frames were last cleared, which ProgramRun
// does, so only the current run's requests count.
bool statusAsked(LabController& controller) {
    for (const SimFrame& frame : controller.sim().frames()) {
        if (frame.hasCode(OpCode::zoneStatus) || frame.hasCode(OpCode::sceneStatus)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns the first group member whose comm matches, and nothing while no member has that name,
// such as before it starts or after it ends.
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

namespace {

double statusMegabytes(int pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Takes the first line that begins with the label; atof skips the spaces and stops at "
        // kB", so "VmRSS:  46080 kB" gives 45.0; a missing label gives 0.
        if (line.rfind(field, 0) == 0) {
            return std::atof(line.c_str() + field.size()) / 1024.0;
        }
    }
    return 0;
}

}  // namespace

double residentMegabytes(int pid) {
    return statusMegabytes(pid, "VmRSS:");
}

double peakMegabytes(int pid) {
    return statusMegabytes(pid, "VmHWM:");
}

double cpuSeconds(int pid) {
    return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}

// The main thread's task id equals the pid, so this stat file counts that thread alone, not the
// whole process.
double mainThreadCpuSeconds(int pid) {
    const std::string id = std::to_string(pid);
    return statCpuSeconds("/proc/" + id + "/task/" + id + "/stat");
}

namespace {

LabWorld::Options oneControllerOptions(LabControllerSetup setup) {
    LabWorld::Options options;
    options.controllers = {std::move(setup)};
    options.cloud = false;
    return options;
}

}  // namespace

OneControllerLab::OneControllerLab(LabControllerSetup setup)
    : world_(oneControllerOptions(std::move(setup))), root_(work_.path().toStdString()) {
    world_.writeBuildSettings(root_ / "build-settings.ini");
}

ProgramRun::ProgramRun(LabController& controller, const std::filesystem::path& root)
    : controller_(controller) {
    // Clears earlier frames so settled waits for this run's status requests and not an earlier
    // run's.
    controller.sim().clearFrames();
    // The counter gives every run a new profile folder, so nothing is carried over from an earlier
    // run.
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
    // Drops the settings object before the program starts, so this process no longer holds them.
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

ProgramRun::~ProgramRun() {
    program_->stop();
}

std::optional<int> ProgramRun::settled() {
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

std::optional<int> ProgramRun::pid() {
    std::optional<int> found;
    // The assignment inside the predicate keeps the last lookup, polled for up to 10 s.
    waitUntil([&] { return (found = programPid(*program_)).has_value(); }, 10000);
    if (!found) {
        std::fprintf(stderr, "the program is not running\n");
    }
    return found;
}

Display::Display() {
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1, Xvfb picks a free display and writes its number to standard output.
    // -noreset keeps the server up when its last client leaves, so the rounds can share it.
    server_.start(QStringLiteral("Xvfb"),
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
    // Without a newline the name stays empty, which callers treat as the server not having
    // started.
    if (number.contains('\n')) {
        name_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
}

Display::~Display() {
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

}  // namespace qr::bench

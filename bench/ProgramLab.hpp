#pragma once

// The real program in a lab network beside simulated controllers, for the
// benchmarks that measure it from outside: its process, what it costs, and
// an X display of its own to show its window on.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>

#include "support/LabControllers.hpp"
#include "support/LabProgram.hpp"
#include "support/LabWorld.hpp"

namespace qr::bench {

// The program among the processes of its group (the start script, the bus,
// the keyring and, once a window opened, the web view helper run beside it).
std::optional<int> programPid(const test::LabProgram& program);

double residentMegabytes(int pid);
// The most it was resident at any time so far.
double peakMegabytes(int pid);

// User and system time of the whole process, every thread, in seconds.
double cpuSeconds(int pid);
// The same for its main thread only (the one whose id is the process's).
double mainThreadCpuSeconds(int pid);

// A lab of one simulated controller and no cloud, beside a folder for the
// program's profiles that holds its build-settings.ini.
class OneControllerLab {
public:
    explicit OneControllerLab(test::LabControllerSetup setup);

    test::LabController& controller() { return world_.controller(0); }
    const std::filesystem::path& root() const { return root_; }

private:
    test::LabWorld world_;
    QTemporaryDir work_;
    std::filesystem::path root_;
};

// The program started in a profile of its own under `root` whose preferences
// name `controller` as the one connected last, so it reconnects it at start;
// on the display of the environment. `root` holds build-settings.ini
// (LabWorld::writeBuildSettings).
class ProgramRun {
public:
    ProgramRun(test::LabController& controller, const std::filesystem::path& root);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The program's process once its Home page rests; none when it never
    // asked the controller for its scenes.
    std::optional<int> settled();
    // The program's process, waiting for it to start; none when it does not.
    std::optional<int> pid();

private:
    static inline int runs_ = 0;
    test::LabController& controller_;
    std::unique_ptr<test::LabProgram> program_;
};

// Xvfb on a display of its own, in this network namespace.
class Display {
public:
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Empty when it did not start.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

}  // namespace qr::bench

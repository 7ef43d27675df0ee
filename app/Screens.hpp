#pragma once

#include <memory>

#include "device/base/Scheduler.hpp"
#include "ui/shell/ShellBehaviour.hpp"
#include "ui/shell/ShellPages.hpp"

namespace qr {

class AppServices;
class MainWindow;

// The positions of the shell's tabs in `appShellPages`.
namespace appTab {
inline constexpr int home = 0;
inline constexpr int zones = 1;
inline constexpr int brond = 2;
inline constexpr int connect = 3;
}  // namespace appTab

// The program's screens in their places: the shell's tabs (Home, the
// "Zones" entry the rail never offers, Brond and Connect) and its zone
// pages. Their timers, rings and the splash's Skip delay run on `scheduler`
// (the program's is the system clock; tests pass a manual one).
ShellPages appShellPages(Scheduler& scheduler = Scheduler::system());

// Start-up of the user interface as the program runs it: the settings page
// behind every top bar's settings icon, and the main window (settings loaded
// first) with the program's screens.
std::unique_ptr<MainWindow> startApplicationWindow(
    AppServices& services, ShellBehaviour shell = ShellBehaviour::followsAppState,
    Scheduler& scheduler = Scheduler::system());

}  // namespace qr

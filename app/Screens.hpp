#pragma once

#include <memory>

#include "device/base/Scheduler.hpp"
#include "ui/shell/ShellBehaviour.hpp"

namespace qr {

class AppServices;
class MainWindow;

// The program's screens in their places: the settings page behind every top
// bar's settings icon, the shell's tab pages (Home, Brond and Connect) and
// its zone pages. Their timers, rings and the splash's Skip delay run on
// `scheduler` (the program's is the system clock; tests pass a manual one).
// The splash takes the clock only when installed before the shell starts.
void installScreens(MainWindow& window, Scheduler& scheduler = Scheduler::system());

// Start-up of the user interface as the program runs it: the main window
// (settings loaded first) with every screen installed.
std::unique_ptr<MainWindow> startApplicationWindow(
    AppServices& services, ShellBehaviour shell = ShellBehaviour::followsAppState,
    Scheduler& scheduler = Scheduler::system());

}  // namespace qr

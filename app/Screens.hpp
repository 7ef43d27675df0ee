#pragma once

#include <memory>

#include "ui/shell/ShellBehaviour.hpp"

namespace qr {

class AppServices;
class MainWindow;

// The program's screens in their places: the settings page behind every top
// bar's settings icon, the shell's tab pages (Home, Brond and Connect) and
// its zone pages.
void installScreens(MainWindow& window);

// Start-up of the user interface as the program runs it: the main window
// (settings loaded first) with every screen installed.
std::unique_ptr<MainWindow> startApplicationWindow(
    AppServices& services, ShellBehaviour shell = ShellBehaviour::followsAppState);

}  // namespace qr

#pragma once

#include <memory>

#include "ui/shell/ShellBehaviour.hpp"
#include "ui/shell/ShellPages.hpp"

namespace qr {

class AppServices;
class MainWindow;

// The application part of start-up, once the services exist: loads the
// settings, builds the main window (the root view and the shell showing
// `pages`) and, on the next turn of the event loop, applies the window
// options and shows it.
std::unique_ptr<MainWindow> startMainWindow(AppServices& services, ShellPages pages,
                                            ShellBehaviour shell = ShellBehaviour::followsAppState);

}  // namespace qr

#pragma once

namespace qr {

// Whether the navigation shell follows the application state (the program)
// or is its view alone, driven only through its setters (the view's tests).
enum class ShellBehaviour { followsAppState, viewOnly };

}  // namespace qr

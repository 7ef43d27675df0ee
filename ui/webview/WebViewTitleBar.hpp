#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qr {

// A start of the program that only draws the title bar of a web view window:
// "web_view_title_bar" <window id> [<n>].
struct TitleBarLaunch {
    long long windowId = 0;
    long long value = 0;  // absent or not a number: 0
};

// `arguments` without the program's own name. None for an application start
// (another first argument, or an id that is not a number).
std::optional<TitleBarLaunch> titleBarLaunch(const std::vector<std::string>& arguments);

// Runs the title bar of that window and returns the exit status. The web view
// window draws its own title bar in the web view helper's process, so there
// is nothing left for such a start to draw: it ends at once, having started
// nothing of the application (nor the helper).
int runWebViewTitleBar(const TitleBarLaunch& launch);

}  // namespace qr

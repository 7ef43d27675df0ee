/*
 * Parses a title-bar start: the first argument must be the marker and the second a whole decimal
 * id, and a third is read as a number if it is one and as 0 otherwise.
 */
#include "ui/webview/WebViewTitleBar.hpp"

#include <charconv>

namespace qr {
namespace {

std::optional<long long> decimal(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Empty, overflowing or partly numeric text fails: "12x" stops at 'x', so ptr != end; "+5"
    // fails because from_chars takes no plus sign.
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<TitleBarLaunch> titleBarLaunch(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2 || arguments[0] != "web_view_title_bar") {
        return std::nullopt;
    }
    const std::optional<long long> id = decimal(arguments[1]);
    if (!id) {
        return std::nullopt;
    }
    TitleBarLaunch launch;
    launch.windowId = *id;
    if (arguments.size() > 2) {
        launch.value = decimal(arguments[2]).value_or(0);
    }
    return launch;
}

int runWebViewTitleBar(const TitleBarLaunch& launch) {
    (void)launch;
    return 0;
}

}  // namespace qr

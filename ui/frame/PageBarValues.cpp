/*
 * Builds the top-bar values for each kind of page, so each page states only how it differs from
 * the struct's defaults.
 */
#include "ui/frame/PageBarValues.hpp"

#include <utility>

namespace qr::pageBar {

PageBarValues connectPage(bool refreshEnabled, std::function<void()> onRefresh) {
    return PageBarValues{.showSettings = true,
                         .showRefresh = true,
                         .onRefresh = std::move(onRefresh),
                         .refreshEnabled = refreshEnabled};
}

// The users badge shows only for a remote device; a missing count is shown by the bar as "-".
PageBarValues homePage(bool remoteDevice, std::optional<UsersCount> users) {
    return PageBarValues{.showUsers = remoteDevice, .users = users, .showSettings = true};
}

// Zone scenes use exactly the home page's bar.
PageBarValues zoneScenesPage(bool remoteDevice, std::optional<UsersCount> users) {
    return homePage(remoteDevice, users);
}

PageBarValues brondPage() {
    return PageBarValues{.showSettings = true};
}

// With the back arrow set, the bar hides settings and refresh even if they were asked for.
PageBarValues scenePanel(bool remoteDevice, std::optional<UsersCount> users) {
    return PageBarValues{.showUsers = remoteDevice, .users = users, .showBack = true};
}

PageBarValues settingsPage() {
    return PageBarValues{.showBack = true};
}

}  // namespace qr::pageBar

#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/AppStateNotifiers.hpp"

namespace qr {

// What a page gives its top bar (through its frame) at every build.
struct PageBarValues {
    // Not shown in the landscape bar; the frame always passes it empty.
    QString title{};
    bool showUsers = false;
    // Users of the connected remote device; none shows "-".
    std::optional<UsersCount> users{};
    bool showSettings = false;
    // The back arrow; with it neither refresh nor settings shows.
    bool showBack = false;
    bool showRefresh = false;
    // Run by the refresh icon while `refreshEnabled`.
    std::function<void()> onRefresh{};
    // Run by the back arrow instead of closing the page; the frame never
    // passes one.
    std::function<void()> onBack{};
    bool refreshEnabled = true;
};

// The values each page passes, in one place.
namespace pageBar {

PageBarValues connectPage(bool refreshEnabled, std::function<void()> onRefresh);
PageBarValues homePage(bool remoteDevice, std::optional<UsersCount> users);
PageBarValues zoneScenesPage(bool remoteDevice, std::optional<UsersCount> users);
PageBarValues brondPage();
PageBarValues scenePanel(bool remoteDevice, std::optional<UsersCount> users);
PageBarValues settingsPage();

}  // namespace pageBar

}  // namespace qr

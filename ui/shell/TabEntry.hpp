#pragma once

#include <QString>

#include "ui/kit/PageFactory.hpp"

namespace qr {

// One entry of the shell's tab list: the tab's page and its entry in the
// side rail. Its position in the list is its tab index.
struct TabEntry {
    // When the rail offers the tab.
    enum class Rail {
        always,
        // Only while the connected device has an on-screen Brond panel.
        withBrondPanel,
        // Never: the tab is reached some other way (the "Zones" entry).
        never,
    };
    // What the shell's listener shows the tab for.
    enum class Role {
        page,
        // Shown when a device becomes current.
        shownOnConnect,
        // Shown on every reset and disconnect; the only tab that can be
        // chosen without a connected device.
        shownWithoutDevice,
    };

    // The shell's title while the tab is shown, and the rail entry's label.
    QString label;
    // The rail entry's picture.
    QString icon{};
    Rail rail = Rail::always;
    Role role = Role::page;
    // Empty: the tab shows a placeholder, a page on the page background.
    PageFactory page{};
};

}  // namespace qr

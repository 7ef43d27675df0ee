/*
 * Picks the scene's tabs from the connected device's type. With no device all four tabs are made.
 * With a device, Main is always made; Color only for colour devices; Temp° only when the device
 * has both colour and temperature; and Extras when the device has extra colour names or speed.
 * Each view is created here and travels in its PanelTab to the tab bar.
 */
#include "ui/scene/ScenePanelTabs.hpp"

#include "core/AppServices.hpp"
#include "ui/scene/ExtrasTab.hpp"
#include "ui/scene/MainTab.hpp"
#include "ui/wheels/ColourTab.hpp"
#include "ui/wheels/TemperatureTab.hpp"

namespace qr {

std::vector<PanelTab> buildScenePanelTabs(const ZoneScene& scene) {
    std::vector<PanelTab> tabs;
    const DevicePtr& device = appServices().agent().device();
    if (!device) {
        tabs.push_back({QStringLiteral("Main"), new MainTab(scene, false)});
        tabs.push_back({QStringLiteral("Color"), new ColourTab(scene)});
        tabs.push_back({QStringLiteral("Temp°"), new TemperatureTab(scene)});
        tabs.push_back({QStringLiteral("Extras"), new ExtrasTab(scene, {}, false)});
        return tabs;
    }
    const DeviceType type = device->type();
    // Main's flag is true only for a device without colour; the no-device branch passes false.
    tabs.push_back({QStringLiteral("Main"), new MainTab(scene, !type.hasColour())});
    if (type.hasColour()) {
        tabs.push_back({QStringLiteral("Color"), new ColourTab(scene)});
        if (type.hasTemperature()) {
            tabs.push_back({QStringLiteral("Temp°"), new TemperatureTab(scene)});
        }
    }
    if (!device->extraColourNames().empty() || type.hasSpeed()) {
        tabs.push_back({QStringLiteral("Extras"),
                        new ExtrasTab(scene, device->extraColourNames(), !type.hasSpeed())});
    }
    return tabs;
}

}  // namespace qr

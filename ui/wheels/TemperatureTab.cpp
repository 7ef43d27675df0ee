/*
 * Builds the temperature tab. The one-argument constructor uses the system scheduler. The ring is
 * made as a child of the tab, and the listener is set before setWheel wires the ring's drags and
 * the palette's gestures to it.
 */
#include "ui/wheels/TemperatureTab.hpp"

#include <memory>

#include "ui/wheels/TemperatureTabListener.hpp"

namespace qr {

TemperatureTab::TemperatureTab(ZoneScene scene, QWidget* parent)
    : TemperatureTab(std::move(scene), Scheduler::system(), parent) {}

TemperatureTab::TemperatureTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent)
    : WheelTab(std::move(scene), scheduler, parent), wheelKey_(new TemperatureWheel(this)) {
    setListener(std::make_unique<TemperatureTabListener>(*this));
    setWheel<TemperatureTabListener>(wheelKey_.data());
}

TemperatureTab::~TemperatureTab() = default;

TemperatureTabListener& TemperatureTab::tabListener() const {
    // The cast holds because the constructor sets a TemperatureTabListener as the listener.
    return *static_cast<TemperatureTabListener*>(listener());
}

void TemperatureTab::build() {
    palette().rebuild();
}

}  // namespace qr

#pragma once

#include <QPointer>

#include "ui/wheels/TemperatureWheel.hpp"
#include "ui/wheels/WheelTab.hpp"

namespace qr {

class TemperatureTabListener;

// The "Temp°" tab of the scene panel: the temperature ring and its own
// favourite palette. Made once by the panel and kept while it is open.
class TemperatureTab : public WheelTab {
    Q_OBJECT

public:
    explicit TemperatureTab(ZoneScene scene, QWidget* parent = nullptr);
    // The palette's long press runs on `scheduler`.
    TemperatureTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent = nullptr);
    ~TemperatureTab() override;

    // The ring, while it exists.
    TemperatureWheel* wheel() const { return wheelKey_.data(); }
    TemperatureTabListener& tabListener() const;

protected:
    void build() override;

private:
    QPointer<TemperatureWheel> wheelKey_;
};

}  // namespace qr

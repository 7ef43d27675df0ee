#pragma once

#include <QSize>

#include "ui/controls/TapControl.hpp"

namespace qr {

// The round button under the manual devices that opens the add-device dialog.
class AddDeviceButton : public TapControl {
    Q_OBJECT

public:
    static constexpr int diameter = 56;
    static constexpr int glyphPixels = 28;

    explicit AddDeviceButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qr

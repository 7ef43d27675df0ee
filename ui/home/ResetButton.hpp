/*
 * Holds the sizes and colours of a zone card's reset box as class constants, which the painting
 * and sizing code read directly.
 */
#pragma once

#include <QRgb>
#include <QSize>

#include "ui/controls/TapControl.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

// The "RESET" box of a zone card's header.
class ResetButton : public TapControl {
    Q_OBJECT

public:
    // This height is fixed and does not depend on the label font.
    static constexpr int boxHeight = 25;
    static constexpr int padding = 10;
    static constexpr int labelPixels = 14;
    static constexpr int labelWeight = 600;
    static constexpr qreal cornerRadius = 5;
    static constexpr QRgb labelColour = theme::textSecondary;
    static constexpr QRgb boxColour = theme::card;
    static constexpr const char* label = "RESET";

    explicit ResetButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Matching the size hint keeps a layout from squeezing the box below its label's width.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qr

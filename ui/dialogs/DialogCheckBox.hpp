#pragma once

#include <QSize>

#include <functional>

#include "ui/controls/TapControl.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

// A check box without a label, in the toolkit's look: an 18 px square with a
// 2 px border while unticked, filled with a white tick while ticked. A tap
// reports the opposite of the shown value; the owner then shows it.
class DialogCheckBox : public TapControl {
    Q_OBJECT

public:
    static constexpr int side = 40;
    static constexpr qreal squareSide = 18;
    static constexpr QRgb tickedFill = theme::checkBoxTicked;
    static constexpr QRgb untickedBorder = theme::checkBoxUntickedBorder;

    explicit DialogCheckBox(QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    void setOnToggled(std::function<void(bool checked)> onToggled);

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void tapped() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
    std::function<void(bool)> onToggled_;
};

}  // namespace qr

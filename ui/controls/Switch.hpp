#pragma once

#include <QColor>

#include <functional>

#include "ui/controls/SwitchColours.hpp"
#include "ui/controls/TapControl.hpp"

class QVariantAnimation;

namespace qr {

// An on/off switch in the toolkit's look: a rounded track with a round thumb
// that slides to the right when on. A tap flips it, moves the thumb in
// 200 ms and reports the new value once.
class Switch : public TapControl {
    Q_OBJECT

public:
    static constexpr int toggleMillis = 200;
    // The control's box and the shapes inside it, in logical pixels.
    static constexpr int boxWidth = 59;
    static constexpr int boxHeight = 48;
    static constexpr qreal trackWidth = 33;
    static constexpr qreal trackHeight = 14;
    static constexpr qreal thumbRadius = 10;
    // Thumb centres when off and on, from the box's left edge.
    static constexpr qreal thumbOffX = 20;
    static constexpr qreal thumbOnX = 39;

    explicit Switch(QWidget* parent = nullptr);

    // Sets the value without an animation and without a report.
    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    void setColours(const SwitchColours& colours);
    void setActiveColour(const QColor& colour) { setColours(SwitchColours::fromActive(colour)); }
    const SwitchColours& colours() const { return colours_; }
    void setOnToggled(std::function<void(bool checked)> onToggled);

    // Where the thumb is: 0 off, 1 on, between while it moves.
    qreal thumbPosition() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void tapped() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked_ = false;
    SwitchColours colours_;
    QVariantAnimation* motion_;
    std::function<void(bool)> onToggled_;
};

}  // namespace qr

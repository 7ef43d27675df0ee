#pragma once

#include <QWidget>

#include <functional>

namespace qr {

class GestureRecogniser;

// The clickable half of the small controls: taps through the program's
// gesture recogniser, the clicking hand as pointer while enabled and the
// plain arrow while not. A disabled control never runs its tap. No control
// paints hover or pressed feedback (the theme has no ink).
class TapControl : public QWidget {
    Q_OBJECT

public:
    void setOnTap(std::function<void()> onTap);

protected:
    explicit TapControl(QWidget* parent);
    // Runs on a tap while enabled; by default the tap callback.
    virtual void tapped();
    void changeEvent(QEvent* event) override;

private:
    void updateCursor();

    GestureRecogniser* gestures_;
    std::function<void()> onTap_;
};

}  // namespace qr

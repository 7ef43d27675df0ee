#pragma once

#include <QSize>

#include "ui/controls/TapControl.hpp"

namespace qr {

// The splash's "Skip": a text button that fades in and only acts once it
// has been offered.
class SplashSkipButton : public TapControl {
    Q_OBJECT

public:
    explicit SplashSkipButton(QWidget* parent = nullptr);

    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_ = 0.0;
};

}  // namespace qr

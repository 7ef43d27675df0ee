#pragma once

#include <QRectF>
#include <QWidget>

#include "ui/scene/PanelTabBar.hpp"

namespace qr {

class GestureRecogniser;

// The row of equal buttons: the bar's colour, the moving selected box, the
// dividers and the labels, painted in one go. Taps select the button under
// the pointer.
class PanelTabBar::ButtonRow : public QWidget {
public:
    explicit ButtonRow(PanelTabBar& owner);

    double buttonWidth() const;
    QRectF selectedBox() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelTabBar& owner_;
    GestureRecogniser* gestures_;
};

}  // namespace qr

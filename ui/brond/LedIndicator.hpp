#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "ui/brond/PanelLayouts.hpp"

namespace qr {

// A lamp of a Brond panel, laid over an LED of the controller picture: a
// rectangle with corners of radius 5 (a circle for the round lamps), filled
// with its colour while lit and fully transparent while not. It takes no
// pointer input, so the key under it gets the press.
class LedIndicator : public QWidget {
    Q_OBJECT

public:
    LedIndicator(const brond::Lamp& lamp, QWidget* parent);

    void setLit(bool lit);
    bool lit() const { return lit_; }
    QColor colour() const;
    const brond::Lamp& lamp() const { return lamp_; }

    // Over the lamp's place on the picture as it is fitted now.
    void place(const brond::PanelPictureFit& fit);
    // Where the lamp is drawn, exactly, in the panel's coordinates.
    QRectF lampRect() const { return exact_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    brond::Lamp lamp_;
    QRectF exact_;
    bool lit_ = false;
};

}  // namespace qr

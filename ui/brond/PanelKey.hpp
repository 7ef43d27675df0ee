#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "ui/brond/PanelFit.hpp"
#include "ui/brond/PanelLayouts.hpp"
#include "ui/kit/GestureRecogniser.hpp"

namespace qr {

class Scheduler;

// A transparent touch area over one key of a controller picture. Its box
// comes from the same table the picture was drawn from; a round key (the
// wheel, the hue ring) takes the pointer only inside its circle, so presses
// in the box's corners reach whatever lies below it.
class PanelKey : public QWidget {
    Q_OBJECT

public:
    PanelKey(const brond::Key& key, GestureRecogniser::Options options, Scheduler& scheduler,
             QWidget* parent);

    const brond::Key& key() const { return key_; }
    GestureRecogniser& gestures() const { return *gestures_; }

    void place(const brond::PanelPictureFit& fit);
    // The key's box on the panel, exactly (the widget covers it in whole
    // pixels).
    QRectF area() const { return area_; }
    // A position of the gestures (the widget's coordinates) measured from the
    // top-left corner of the exact box.
    QPointF inArea(QPointF at) const;

private:
    brond::Key key_;
    GestureRecogniser* gestures_;
    QRectF area_;
};

}  // namespace qr

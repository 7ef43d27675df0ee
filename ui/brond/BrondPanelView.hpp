#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <string_view>
#include <vector>

#include "core/DeviceStatus.hpp"
#include "ui/brond/LedIndicator.hpp"
#include "ui/brond/PanelFit.hpp"
#include "ui/brond/PanelKey.hpp"
#include "ui/brond/PanelLayouts.hpp"
#include "ui/kit/GestureRecogniser.hpp"

namespace qr {

class Scheduler;

// The Brond 3 wheel and the Brond 5 ring turn a position into a value with
// the controllers' own angle arithmetic and its constants (not the exact
// ones), so that a position gives the value the controller expects; results
// may overshoot 0 or 360 degrees by a rounding error.
inline constexpr double controllerHalfTurn = 3.14159265358979;
inline constexpr double controllerDegreesPerRadian = 57.29577951308238;

// What the three Brond panels share: the controller picture fitted into the
// panel, the touch areas and the lamps over it, laid out again at every
// resize. Touch areas and lamps stack in the order they are added, later
// ones on top.
class BrondPanelView : public QWidget {
    Q_OBJECT

public:
    const brond::PanelPictureFit& fit() const { return fit_; }
    // The touch area of the key of that name (its protocol name), or null.
    PanelKey* key(std::string_view name) const;
    const std::vector<PanelKey*>& keys() const { return keys_; }
    const std::vector<LedIndicator*>& lamps() const { return lamps_; }
    // The picture's place in the panel.
    QRectF pictureRect() const;
    // An element's box on the panel.
    QRectF placed(const brond::Area& area) const;

protected:
    BrondPanelView(std::string_view picture, Scheduler& scheduler, QWidget* parent);

    Scheduler& scheduler() const { return scheduler_; }
    // A Brond 3 or Brond 5 button message through the agent.
    static void sendBrondButton(ButtonEvent event, int code, int value = 0);
    PanelKey* addKey(const brond::Key& key, GestureRecogniser::Options options);
    LedIndicator* addLamp(const brond::Lamp& lamp);

    // After every new fit, once the keys and lamps are in place.
    virtual void laidOut() {}
    // Drawn over the picture, under the lamps.
    virtual void paintOverPicture(QPainter& painter) { (void)painter; }

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Scheduler& scheduler_;
    QImage picture_;
    QPixmap scaled_;
    brond::PanelPictureFit fit_;
    std::vector<PanelKey*> keys_;
    std::vector<LedIndicator*> lamps_;
};

}  // namespace qr

/*
 * Keeps a wheel tab's palette and wheel in place. On each resize and each app layout change it
 * asks wheelTabGeometry for both boxes and applies them. The wheel's box is widened by its thumb
 * margin.
 */
#include "ui/wheels/WheelTab.hpp"

#include <QResizeEvent>

#include "ui/kit/AppLayout.hpp"
#include "ui/wheels/WheelTabGeometry.hpp"

namespace qr {

WheelTab::WheelTab(ZoneScene scene, Scheduler& scheduler, QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      palette_(new FavouriteColoursPalette(paletteModel_, scheduler, this)) {
    listen(AppLayout::instance().changes(), [this] { relayout(); });
}

WheelTab::~WheelTab() = default;

void WheelTab::resizeEvent(QResizeEvent* event) {
    PageState::resizeEvent(event);
    relayout();
}

void WheelTab::relayout() {
    const WheelTabGeometry geometry = wheelTabGeometry(size(), AppLayout::instance().layoutType());
    palette_->setGeometry(geometry.palette);
    // The palette exists from construction, but the wheel is set only by setWheel, so earlier
    // relayouts skip it.
    if (wheel_ != nullptr) {
        wheel_->setGeometry(WheelView::geometryFor(geometry.wheel));
    }
}

}  // namespace qr

#include "ui/controls/TapControl.hpp"

#include <QEvent>

#include "ui/kit/GestureRecogniser.hpp"

namespace qr {

TapControl::TapControl(QWidget* parent)
    : QWidget(parent),
      gestures_(new GestureRecogniser(*this, GestureRecogniser::Options{.tap = true})) {
    gestures_->onTap = [this](QPointF) {
        // A disabled widget may still see the press on its way to the
        // parents; it must not act on it.
        if (isEnabled()) {
            tapped();
        }
    };
    updateCursor();
}

void TapControl::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
}

void TapControl::tapped() {
    if (onTap_) {
        // The callback may rebuild the screen and so destroy this control.
        auto run = onTap_;
        run();
    }
}

void TapControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        updateCursor();
    }
    QWidget::changeEvent(event);
}

void TapControl::updateCursor() {
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

}  // namespace qr

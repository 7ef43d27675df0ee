/*
 * Shows a picture through an IconButton that only draws, while this widget takes the presses. A
 * GestureRecogniser on this widget, timed by the given scheduler, turns them into taps and long
 * presses that run onTap and onLongPress through runCallback. The size hint comes from the
 * picture, and the picture always fills this widget.
 */
#include "ui/home/HoldIconButton.hpp"

#include "ui/controls/IconButton.hpp"
#include "ui/home/RunCallback.hpp"
#include "ui/kit/GestureRecogniser.hpp"

namespace qr {

HoldIconButton::HoldIconButton(QSizeF iconSize, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), icon_(new IconButton(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    icon_->setIconSize(iconSize);
    setCursor(Qt::PointingHandCursor);
    // The picture only draws; the presses are this widget's.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* gestures = new GestureRecogniser(
        *this, GestureRecogniser::Options{.tap = true, .longPress = true}, scheduler);
    // The lambdas read the members when a gesture fires, so callbacks assigned after construction
    // are the ones run.
    gestures->onTap = [this](QPointF) { runCallback(onTap); };
    gestures->onLongPress = [this](QPointF) { runCallback(onLongPress); };
}

void HoldIconButton::setImagePath(const QString& path) {
    // An unchanged path is not passed on to the picture again.
    if (path != path_) {
        path_ = path;
        icon_->setImagePath(path);
    }
}

void HoldIconButton::setTint(const QColor& tint) {
    icon_->setTint(tint);
}

QSize HoldIconButton::sizeHint() const {
    return icon_->sizeHint();
}

void HoldIconButton::resizeEvent(QResizeEvent*) {
    // Keeps the picture covering the whole widget, so it draws wherever presses are taken.
    icon_->setGeometry(rect());
}

}  // namespace qr

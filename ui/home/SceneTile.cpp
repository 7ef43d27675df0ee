/*
 * Draws one scene tile from its Look: the name and the state dot are child widgets that applyLook
 * sets and place positions, while the rounded box and the lock glyph are painted. setLook applies
 * a look only when it differs from the current one, then restyles, adds or drops the dimming
 * effect and repaints. A resize only re-places the children. A recognised tap runs the callback
 * the owner set.
 */
#include "ui/home/SceneTile.hpp"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>

#include "ui/controls/ElidedText.hpp"
#include "ui/frame/ColourDot.hpp"
#include "ui/home/RunCallback.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"

namespace qr {

// Any state but paused, stopped included, gets the running colour; applyLook calls it only for an
// active look.
QColor sceneStateColour(SceneState state) {
    return theme::color(state == SceneState::paused ? theme::scenePaused : theme::sceneRunning);
}

SceneTile::SceneTile(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), name_(new ElidedText(this)), dot_(new ColourDot(QColor(), true, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    name_->setFont(theme::appFont(namePixels, nameWeight));
    name_->setMaxLines(nameMaxLines);
    name_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Both children let mouse events through, so the tile's own recogniser gets every tap.
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot_->hide();
    auto* gestures =
        new GestureRecogniser(*this, GestureRecogniser::Options{.tap = true}, scheduler);
    gestures->onTap = [this](QPointF) { runCallback(onTap_); };
    applyLook();
}

void SceneTile::setLook(const Look& look) {
    // A card rebuilds all of its tiles for a change of one of them; only that
    // one is restyled and repainted.
    if (look == look_) {
        return;
    }
    look_ = look;
    ++restyles_;
    applyLook();
}

void SceneTile::applyLook() {
    const Look& look = look_;
    name_->setText(look.name);
    name_->setTextColour(theme::color(look.active() ? theme::textPrimary : theme::textSecondary));
    dot_->setVisible(look.active() && !look.locked);
    if (look.active()) {
        dot_->setColour(sceneStateColour(*look.state));
    }
    // The effect is made only while none is set, so repeated locked looks keep one; clearing it
    // lets Qt delete it.
    if (look.locked && graphicsEffect() == nullptr) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(lockedOpacity);
        setGraphicsEffect(dim);
    } else if (!look.locked && graphicsEffect() != nullptr) {
        setGraphicsEffect(nullptr);
    }
    place();
    update();
}

QRect SceneTile::lockRect() const {
    if (!look_.active() || !look_.locked) {
        return QRect();
    }
    // At 200 by 80 the lock spans x 171 to 190 and y 30 to 49.
    return QRect(width() - endGap - lockPixels, (height() - lockPixels) / 2, lockPixels,
                 lockPixels);
}

void SceneTile::place() {
    // At width 200 the room is 160 and the name gets 104 pixels; a tile narrower than 40 leaves it
    // no width. The name is never taller than the tile and is centred in it.
    const int room = std::max(0, width() - nameLeft - dotSide - endGap);
    const int nameWidth = std::min(nameMaxWidth, room);
    const int nameHeight = std::min(height(), name_->heightForWidth(nameWidth));
    name_->setGeometry(nameLeft, (height() - nameHeight) / 2, nameWidth, nameHeight);
    dot_->setGeometry(width() - endGap - dotSide, (height() - dotSide) / 2, dotSide, dotSide);
}

void SceneTile::resizeEvent(QResizeEvent*) {
    place();
}

void SceneTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(look_.active() ? activeColour : idleColour));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    const QRect lock = lockRect();
    if (!lock.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setOpacity(lockedOpacity);
        painter.setPen(theme::color(theme::textSecondary));
        painter.setFont(theme::iconFont(lockPixels));
        painter.drawText(lock, Qt::AlignCenter, theme::iconText(theme::Icon::lock));
    }
}

}  // namespace qr

#include "ui/kit/SwipeRow.hpp"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/kit/GestureRecogniser.hpp"

namespace qr {

SwipeRow::SwipeRow(std::unique_ptr<QWidget> content, ActionLook look, std::function<void()> action,
                   SwipeRowStates& states, QString key, QWidget* parent)
    : QWidget(parent),
      content_(content.release()),
      look_(std::move(look)),
      action_(std::move(action)),
      states_(states),
      key_(std::move(key)),
      gestures_(new GestureRecogniser(
          *this, GestureRecogniser::Options{.tap = true, .drag = DragKind::horizontal})),
      motion_(new QVariantAnimation(this)),
      open_(states_.isOpen(key_)) {
    content_->setParent(this);
    setSizePolicy(content_->sizePolicy());
    motion_->setDuration(settleMillis);
    motion_->setEasingCurve(QEasingCurve::OutCubic);
    connect(motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setRevealed(value.toDouble()); });

    gestures_->onTap = [this](QPointF at) { onRowTap(at); };
    gestures_->onDragStart = [this](const DragEvent&) {
        motion_->stop();
        dragging_ = true;
        revealedAtDragStart_ = revealed_;
    };
    gestures_->onDragUpdate = [this](const DragEvent& drag) {
        // Dragging left (negative offset) moves the content aside.
        setRevealed(std::clamp(revealedAtDragStart_ - drag.offset.x(), 0.0,
                               static_cast<double>(actionWidth())));
    };
    gestures_->onDragEnd = [this](const DragEvent&) {
        dragging_ = false;
        settle(revealed_ >= openThreshold * actionWidth());
    };
    gestures_->onDragCancel = [this] {
        // Also the abandoned drag of a tap: only a started drag springs back.
        if (std::exchange(dragging_, false)) {
            settle(open_);
        }
    };
}

SwipeRow::~SwipeRow() = default;

void SwipeRow::setOpen(bool open) {
    settle(open);
}

int SwipeRow::actionWidth() const {
    return static_cast<int>(std::lround(width() * actionWidthFraction));
}

QRect SwipeRow::actionRect() const {
    return {width() - actionWidth(), 0, actionWidth(), height()};
}

QSize SwipeRow::sizeHint() const {
    return content_->sizeHint();
}

QSize SwipeRow::minimumSizeHint() const {
    return content_->minimumSizeHint();
}

bool SwipeRow::hasHeightForWidth() const {
    return content_->hasHeightForWidth();
}

int SwipeRow::heightForWidth(int width) const {
    return content_->heightForWidth(width);
}

void SwipeRow::resizeEvent(QResizeEvent*) {
    // A new width moves the open position: jump to it.
    if (!dragging_) {
        motion_->stop();
        revealed_ = open_ ? actionWidth() : 0;
    }
    setRevealed(std::min(revealed_, static_cast<double>(actionWidth())));
}

void SwipeRow::setRevealed(double revealed) {
    revealed_ = revealed;
    // The content keeps its start and narrows to the room left beside the
    // action: moved aside whole, its leading part (where a row's name and
    // address are) would leave the row.
    content_->setGeometry(0, 0, std::max(0, width() - static_cast<int>(std::lround(revealed_))),
                          height());
    update();
}

void SwipeRow::settle(bool open) {
    open_ = open;
    states_.setOpen(key_, open);
    motion_->stop();
    const double target = open ? actionWidth() : 0;
    if (!isVisible() || revealed_ == target) {
        setRevealed(target);
        return;
    }
    motion_->setStartValue(revealed_);
    motion_->setEndValue(target);
    motion_->start();
}

void SwipeRow::onRowTap(QPointF at) {
    if (!open_ && revealed_ == 0) {
        if (onTap_) {
            auto onTap = onTap_;
            onTap();
        }
        return;
    }
    const bool onAction = open_ && actionRect().contains(at.toPoint());
    settle(false);
    if (onAction && action_) {
        // The action may rebuild the owner's list and so destroy this row.
        auto action = action_;
        action();
    }
}

void SwipeRow::paintEvent(QPaintEvent*) {
    const int shown = static_cast<int>(std::lround(revealed_));
    if (shown <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRect(width() - shown, 0, shown, height()));
    paintAction(painter, actionRect());
}

void SwipeRow::paintAction(QPainter& painter, const QRectF& box) const {
    if (look_.paint) {
        look_.paint(painter, box);
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(box, look_.cornerRadius, look_.cornerRadius);
    painter.fillPath(shape, look_.colour);

    const QFontMetricsF glyphMetrics(look_.glyphFont);
    const QFontMetricsF labelMetrics(look_.labelFont);
    const bool hasGlyph = !look_.glyph.isEmpty();
    const bool hasLabel = !look_.label.isEmpty();
    const double glyphHeight = hasGlyph ? glyphMetrics.height() : 0;
    const double labelHeight = hasLabel ? labelMetrics.height() : 0;
    const double gap = hasGlyph && hasLabel ? look_.spacing : 0;
    double top = box.top() + (box.height() - glyphHeight - gap - labelHeight) / 2;

    painter.setPen(look_.foreground);
    if (hasGlyph) {
        painter.setFont(look_.glyphFont);
        painter.drawText(QRectF(box.left(), top, box.width(), glyphHeight), Qt::AlignCenter,
                         look_.glyph);
        top += glyphHeight + gap;
    }
    if (hasLabel) {
        const double room = std::max(0.0, box.width() - 8);
        painter.setFont(look_.labelFont);
        painter.drawText(QRectF(box.left(), top, box.width(), labelHeight), Qt::AlignCenter,
                         labelMetrics.elidedText(look_.label, Qt::ElideRight, room));
    }
}

}  // namespace qr

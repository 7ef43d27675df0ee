/*
 * Paints the tab bar's row of equal buttons and turns taps into selections. Every position comes
 * from buttonWidth, which is the row's width split evenly among the owner's tabs. On each paint
 * the row reads the owner's tabs_, index_ and boxPosition_ directly and draws four layers in
 * order: the bar fill, the selected box, the dividers and the labels. A tap's x position is mapped
 * back to a button index and passed to the owner's select. Apart from the gesture recogniser, the
 * row holds no state of its own.
 */
#include "ui/scene/PanelTabBarButtonRow.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/kit/GestureRecogniser.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

constexpr int labelWeight = 600;

// A rounded rectangle whose left and right corners are round or square on
// their own.
QPainterPath boxPath(const QRectF& box, bool roundLeft, bool roundRight, qreal radius) {
    QPainterPath path;
    // The radius is capped at half the box's width and height so the two arcs on one side cannot
    // overlap; a 40 by 20 box asked for radius 16 gets r = 10.
    const qreal r = std::min({radius, box.width() / 2, box.height() / 2});
    const qreal d = 2 * r;
    // Starts on the top edge, past the top-left arc when that corner is round, and runs clockwise
    // on screen: top edge, right side, bottom edge, left side.
    path.moveTo(box.left() + (roundLeft ? r : 0), box.top());
    if (roundRight) {
        path.lineTo(box.right() - r, box.top());
        // Negative sweeps run clockwise on screen: 90° to 0° makes the top-right corner, and 0° to
        // -90° the bottom-right one.
        path.arcTo(QRectF(box.right() - d, box.top(), d, d), 90, -90);
        path.lineTo(box.right(), box.bottom() - r);
        path.arcTo(QRectF(box.right() - d, box.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(box.right(), box.top());
        path.lineTo(box.right(), box.bottom());
    }
    if (roundLeft) {
        path.lineTo(box.left() + r, box.bottom());
        // The left corners use the same clockwise order: 270° to 180° makes the bottom-left
        // corner, and 180° to 90° the top-left one.
        path.arcTo(QRectF(box.left(), box.bottom() - d, d, d), 270, -90);
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), d, d), 180, -90);
    } else {
        path.lineTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top());
    }
    path.closeSubpath();
    return path;
}

}  // namespace

PanelTabBar::ButtonRow::ButtonRow(PanelTabBar& owner)
    : QWidget(&owner),
      owner_(owner),
      gestures_(new GestureRecogniser(*this, GestureRecogniser::Options{.tap = true})) {
    // Only the rounded outline is filled in paintEvent, so the corners outside it stay
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    gestures_->onTap = [this](QPointF at) {
        // With no tabs there is nothing to select, and clamping to tabCount() - 1 would give an
        // upper bound below the lower one.
        if (owner_.tabs_.empty()) {
            return;
        }
        // Example: a 400-wide row with 4 tabs gives 100 per button, so a tap at x = 250 picks
        // index 2; a tap at x = 400 or beyond floors to 4, which the clamp brings back to 3.
        const int index = static_cast<int>(std::floor(at.x() / buttonWidth()));
        owner_.select(std::clamp(index, 0, owner_.tabCount() - 1));
    };
}

double PanelTabBar::ButtonRow::buttonWidth() const {
    // With no tabs the whole width is returned, which avoids a division by zero.
    return owner_.tabs_.empty() ? width() : static_cast<double>(width()) / owner_.tabCount();
}

QRectF PanelTabBar::ButtonRow::selectedBox() const {
    // boxPosition_ is counted in button widths, so a value of 1.5 puts the box halfway between the
    // second and third buttons.
    return QRectF(owner_.boxPosition_ * buttonWidth(), 0, buttonWidth(), height());
}

void PanelTabBar::ButtonRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(rect());
    const qreal radius = PanelTabBar::cornerRadius;
    QPainterPath outline;
    outline.addRoundedRect(whole, radius, radius);
    painter.fillPath(outline, theme::color(theme::tabBar));

    // Which ends of the box are rounded comes from the owner for index_, even while boxPosition_
    // sits between buttons.
    const Corners corners = owner_.cornersFor(owner_.index_);
    painter.fillPath(boxPath(selectedBox(), corners.left, corners.right, radius),
                     theme::color(theme::tabSelected));

    const double button = buttonWidth();
    // One divider for each gap between neighbours (n - 1 for n tabs), each ending exactly at the
    // boundary between two buttons.
    for (int i = 0; i + 1 < owner_.tabCount(); ++i) {
        painter.fillRect(QRectF((i + 1) * button - PanelTabBar::dividerWidth, 0,
                                PanelTabBar::dividerWidth, height()),
                         theme::color(theme::tabDivider));
    }
    // The label size follows the row's height: 35% of it, so a 50-pixel row gets 17.5-pixel text.
    painter.setFont(theme::appFont(0.35 * height(), labelWeight));
    painter.setPen(theme::color(theme::textSecondary));
    for (int i = 0; i < owner_.tabCount(); ++i) {
        painter.drawText(QRectF(i * button, 0, button, height()), Qt::AlignCenter,
                         owner_.tabs_[static_cast<std::size_t>(i)].label);
    }
}

}  // namespace qr

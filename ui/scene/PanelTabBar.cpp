/*
 * Implements the scene panel's tab bar: a painted row of equal buttons that selects among tab
 * views held as children of one views widget. A tap calls select, which sets index_, animates
 * boxPosition_ from the old index to the new one over moveMillis, reports the new index and
 * requests a rebuild; build then shows only the selected view. placeChildren lays out the header,
 * the bar column and the views for either arrangement, and runs on each resize, header change and
 * arrangement change. Every tab view is started in start and gets its first-frame mark after the
 * bar's first paint, hidden views included.
 */
#include "ui/scene/PanelTabBar.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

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
    // The radius is capped at half the smaller side, so a 30 by 16 box with radius 10 uses r = 8.
    const qreal r = std::min({radius, box.width() / 2, box.height() / 2});
    const qreal d = 2 * r;
    // The path runs clockwise from the top-left, with arcs sweeping negative angles; a square side
    // is drawn as two straight edges.
    path.moveTo(box.left() + (roundLeft ? r : 0), box.top());
    if (roundRight) {
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - d, box.top(), d, d), 90, -90);
        path.lineTo(box.right(), box.bottom() - r);
        path.arcTo(QRectF(box.right() - d, box.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(box.right(), box.top());
        path.lineTo(box.right(), box.bottom());
    }
    if (roundLeft) {
        path.lineTo(box.left() + r, box.bottom());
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

// The row of equal buttons: the bar's colour, the moving selected box, the
// dividers and the labels, painted in one go. Taps select the button under
// the pointer.
class PanelTabBar::Bar : public QWidget {
public:
    explicit Bar(PanelTabBar& owner)
        : QWidget(&owner),
          owner_(owner),
          gestures_(new GestureRecogniser(*this, GestureRecogniser::Options{.tap = true})) {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        gestures_->onTap = [this](QPointF at) {
            if (owner_.tabs_.empty()) {
                return;
            }
            // On a 400-wide bar with 3 tabs, buttons are about 133.3 wide and x = 250 floors to 1.
            // The clamp puts x = 400, the far edge, on the last button.
            const int index = static_cast<int>(std::floor(at.x() / buttonWidth()));
            owner_.select(std::clamp(index, 0, owner_.tabCount() - 1));
        };
    }

    double buttonWidth() const {
        // With no tabs, one button spans the whole bar, which avoids dividing by zero.
        return owner_.tabs_.empty() ? width() : static_cast<double>(width()) / owner_.tabCount();
    }

    QRectF selectedBox() const {
        // boxPosition_ is fractional during a move: 1.5 puts the box halfway between buttons 1 and
        // 2.
        return QRectF(owner_.boxPosition_ * buttonWidth(), 0, buttonWidth(), height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF whole(rect());
        const qreal radius = PanelTabBar::cornerRadius;
        QPainterPath outline;
        outline.addRoundedRect(whole, radius, radius);
        painter.fillPath(outline, theme::color(theme::tabBar));

        // The corners follow index_, the target tab, so a moving box already has the new tab's
        // corners.
        const Corners corners = owner_.cornersFor(owner_.index_);
        painter.fillPath(boxPath(selectedBox(), corners.left, corners.right, radius),
                         theme::color(theme::tabSelected));

        const double button = buttonWidth();
        // Draws tabCount - 1 dividers, each inside the right edge of its button: with 3 tabs about
        // 133.3 wide, they start near x = 131.3 and x = 264.7.
        for (int i = 0; i + 1 < owner_.tabCount(); ++i) {
            painter.fillRect(QRectF((i + 1) * button - PanelTabBar::dividerWidth, 0,
                                    PanelTabBar::dividerWidth, height()),
                             theme::color(theme::tabDivider));
        }
        // Labels are sized to 35% of the bar's height.
        painter.setFont(theme::appFont(0.35 * height(), labelWeight));
        painter.setPen(theme::color(theme::textSecondary));
        for (int i = 0; i < owner_.tabCount(); ++i) {
            painter.drawText(QRectF(i * button, 0, button, height()), Qt::AlignCenter,
                             owner_.tabs_[static_cast<std::size_t>(i)].label);
        }
    }

private:
    PanelTabBar& owner_;
    GestureRecogniser* gestures_;
};

PanelTabBar::PanelTabBar(std::vector<PanelTab> tabs, int initialIndex, Options options,
                         QWidget* parent)
    : PageState(parent),
      tabs_(std::move(tabs)),
      index_(initialIndex),
      options_(std::move(options)),
      views_(new QWidget(this)),
      column_(new QWidget(this)),
      boxPosition_(initialIndex) {
    setAttribute(Qt::WA_TranslucentBackground);
    views_->setAttribute(Qt::WA_TranslucentBackground);
    column_->setAttribute(Qt::WA_TranslucentBackground);
    bar_ = new Bar(*this);
    // The bar is built with this widget as its owner and then moved into the column, so it is laid
    // out with the header.
    bar_->setParent(column_);
    bar_->setFixedSize(options_.width, options_.height);
    for (const PanelTab& tab : tabs_) {
        tab.view->setParent(views_);
        // Views stay hidden until build shows the selected one.
        tab.view->hide();
    }
    // The column is above the views: later siblings are on top.
    column_->raise();
}

PanelTabBar::~PanelTabBar() = default;

void PanelTabBar::setHeader(QWidget* header) {
    // Only a replaced header that still sits in the column is hidden; it stays alive, since its
    // owner keeps it.
    if (header_ != nullptr && header_ != header && header_->parentWidget() == column_) {
        header_->hide();
    }
    header_ = header;
    // Taking a widget into another parent hides it: only when it moves.
    if (header_ != nullptr && header_->parentWidget() != column_) {
        header_->setParent(column_);
    }
    placeChildren();
}

void PanelTabBar::setBarAboveViews(bool above, int barInset) {
    options_.barAboveViews = above;
    options_.barInset = barInset;
    placeChildren();
}

void PanelTabBar::select(int index) {
    // An index out of range, or the current one, is ignored, so tapping the selected tab again
    // reports nothing.
    if (index < 0 || index >= tabCount() || index == index_) {
        return;
    }
    // The move starts from where the box stands now, so a selection made mid-move carries on from
    // there.
    const double from = boxPosition_;
    index_ = index;
    if (move_ != nullptr) {
        move_->stop();
    } else {
        // The animation is made once, on the first selection, and reused; a running one is stopped
        // before it restarts.
        move_ = new QVariantAnimation(this);
        move_->setDuration(moveMillis);
        move_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            boxPosition_ = value.toDouble();
            bar_->update();
        });
    }
    move_->setStartValue(from);
    move_->setEndValue(static_cast<double>(index));
    move_->start();
    if (options_.onTabChanged) {
        options_.onTabChanged(index);
    }
    requestRebuild();
}

QWidget& PanelTabBar::buttonBar() const {
    return *bar_;
}

QRect PanelTabBar::buttonRect(int index) const {
    const double button = bar_->buttonWidth();
    // Mapping the bar's origin into this widget takes in the column's offset and any header above
    // the bar.
    const QPoint origin = bar_->mapTo(this, QPoint(0, 0));
    return QRectF(origin.x() + index * button, origin.y(), button, bar_->height()).toRect();
}

QRectF PanelTabBar::selectedBox() const {
    return bar_->selectedBox();
}

PanelTabBar::Corners PanelTabBar::cornersFor(int index) const {
    // With a single tab, index 0 is both first and last, so both sides are round.
    return Corners{index == 0, index == tabCount() - 1};
}

void PanelTabBar::start() {
    // Every tab follows its scene from the start, shown or not.
    for (const PanelTab& tab : tabs_) {
        if (auto* page = qobject_cast<PageState*>(tab.view)) {
            // Only views that are PageStates are started; other widgets are left as they are.
            page->ensureStarted();
        }
    }
}

void PanelTabBar::build() {
    for (int i = 0; i < tabCount(); ++i) {
        tabs_[static_cast<std::size_t>(i)].view->setVisible(i == index_);
    }
    bar_->update();
}

void PanelTabBar::resizeEvent(QResizeEvent* event) {
    PageState::resizeEvent(event);
    placeChildren();
}

void PanelTabBar::paintEvent(QPaintEvent*) {
    // The hidden tabs count the bar's first frame as theirs.
    if (!framesMarked_) {
        // The flag limits the marking to the first paint.
        framesMarked_ = true;
        for (const PanelTab& tab : tabs_) {
            if (auto* page = qobject_cast<PageState*>(tab.view)) {
                // Queued, so each mark runs after this paint has finished.
                QMetaObject::invokeMethod(
                    page, [page] { page->markFirstFrame(); }, Qt::QueuedConnection);
            }
        }
    }
}

void PanelTabBar::onDispose() {
    // Stopping the move ends valueChanged updates to the bar while it is being disposed.
    if (move_ != nullptr) {
        move_->stop();
    }
}

void PanelTabBar::placeChildren() {
    // The header shows only in the second arrangement; in the first it is hidden.
    const bool withHeader = !options_.barAboveViews && header_ != nullptr;
    if (header_ != nullptr) {
        header_->setVisible(withHeader);
    }
    const int headerHeight = withHeader ? header_->sizeHint().height() : 0;
    const int columnWidth = options_.width;
    if (withHeader) {
        header_->setGeometry(0, 0, columnWidth, headerHeight);
    }
    bar_->move(0, headerHeight);
    if (options_.barAboveViews) {
        // First arrangement: the column is centred and clamped to 0 when the widget is narrower (a
        // 500-wide widget with a 400 column gives left = 50), and the views fill the space below
        // the bar.
        const int left = std::max(0, (width() - columnWidth) / 2);
        column_->setGeometry(left, 0, columnWidth, options_.height);
        views_->setGeometry(0, options_.height, width(), std::max(0, height() - options_.height));
    } else {
        // Second arrangement: the column sits barInset from the left and columnTop (116) down,
        // tall enough for the header and the bar, while the views cover the whole widget.
        column_->setGeometry(options_.barInset, columnTop, columnWidth,
                             headerHeight + options_.height);
        views_->setGeometry(rect());
    }
    for (const PanelTab& tab : tabs_) {
        // Every view fills the views area, shown or not, so switching tabs needs no new layout.
        tab.view->setGeometry(views_->rect());
    }
}

}  // namespace qr

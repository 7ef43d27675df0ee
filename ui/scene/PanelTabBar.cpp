#include "ui/scene/PanelTabBar.hpp"

#include <QVariantAnimation>

#include <algorithm>

#include "ui/scene/PanelTabBarButtonRow.hpp"

namespace qr {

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
    bar_ = new ButtonRow(*this);
    bar_->setParent(column_);
    bar_->setFixedSize(options_.width, options_.height);
    for (const PanelTab& tab : tabs_) {
        tab.view->setParent(views_);
        tab.view->hide();
    }
    // The column is above the views: later siblings are on top.
    column_->raise();
}

PanelTabBar::~PanelTabBar() = default;

void PanelTabBar::setHeader(QWidget* header) {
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
    if (index < 0 || index >= tabCount() || index == index_) {
        return;
    }
    const double from = boxPosition_;
    index_ = index;
    if (move_ != nullptr) {
        move_->stop();
    } else {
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
    const QPoint origin = bar_->mapTo(this, QPoint(0, 0));
    return QRectF(origin.x() + index * button, origin.y(), button, bar_->height()).toRect();
}

QRectF PanelTabBar::selectedBox() const {
    return bar_->selectedBox();
}

PanelTabBar::Corners PanelTabBar::cornersFor(int index) const {
    return Corners{index == 0, index == tabCount() - 1};
}

void PanelTabBar::start() {
    // Every tab follows its scene from the start, shown or not.
    for (const PanelTab& tab : tabs_) {
        if (auto* page = qobject_cast<PageState*>(tab.view)) {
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
        framesMarked_ = true;
        for (const PanelTab& tab : tabs_) {
            if (auto* page = qobject_cast<PageState*>(tab.view)) {
                QMetaObject::invokeMethod(
                    page, [page] { page->markFirstFrame(); }, Qt::QueuedConnection);
            }
        }
    }
}

void PanelTabBar::onDispose() {
    if (move_ != nullptr) {
        move_->stop();
    }
}

void PanelTabBar::placeChildren() {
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
        const int left = std::max(0, (width() - columnWidth) / 2);
        column_->setGeometry(left, 0, columnWidth, options_.height);
        views_->setGeometry(0, options_.height, width(), std::max(0, height() - options_.height));
    } else {
        column_->setGeometry(options_.barInset, columnTop, columnWidth,
                             headerHeight + options_.height);
        views_->setGeometry(rect());
    }
    for (const PanelTab& tab : tabs_) {
        tab.view->setGeometry(views_->rect());
    }
}

}  // namespace qr

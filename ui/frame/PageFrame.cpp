/*
 * Hosts a page: it paints the background itself and positions the body and the top bar over it.
 * setBody and setValues each re-place the children. The values are stored whole, but the bar gets
 * a copy without title and back callback.
 */
#include "ui/frame/PageFrame.hpp"

#include <QLinearGradient>
#include <QPainter>

#include "ui/frame/PageTopBar.hpp"
#include "ui/kit/BandedFill.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

PageFrame::PageFrame(QWidget* parent) : QWidget(parent), topBar_(new PageTopBar(this)) {
    // paintEvent covers the whole rect, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Gives the bar defaults and a geometry before any page supplies values.
    setValues({});
}

PageFrame::PageFrame(QWidget* body, PageBarValues values, QWidget* parent) : PageFrame(parent) {
    setBody(body);
    setValues(std::move(values));
}

void PageFrame::setBody(QWidget* body) {
    if (body == body_) {
        return;
    }
    // The QPointer is null if the old body was deleted elsewhere, and deleting null does nothing.
    delete body_.data();
    body_ = body;
    if (body_ != nullptr) {
        body_->setParent(this);
        body_->show();
    }
    placeChildren();
}

void PageFrame::setValues(PageBarValues values) {
    values_ = std::move(values);
    PageBarValues bar = values_;
    bar.title.clear();
    bar.onBack = nullptr;
    topBar_->setValues(std::move(bar));
    placeChildren();
}

void PageFrame::placeChildren() {
    if (body_ != nullptr) {
        // Without a back arrow the body starts at 80: in a 480 px frame it gets 400 px; with one
        // it gets all 480.
        const int top = values_.showBack ? 0 : bodyTop;
        body_->setGeometry(0, top, width(), std::max(0, height() - top));
    }
    topBar_->setGeometry(0, barTop, width(), PageTopBar::barHeight);
    // Above the body, which may reach under it.
    topBar_->raise();
}

void PageFrame::resizeEvent(QResizeEvent*) {
    placeChildren();
}

void PageFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBackground(painter, rect());
}

// Fills with the base colour first, then draws the top-to-bottom gradient through fillInBands over
// it.
void PageFrame::paintBackground(QPainter& painter, const QRect& area) {
    painter.fillRect(area, theme::color(theme::backgroundBase));
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, theme::color(theme::backgroundTop));
    gradient.setColorAt(1.0, theme::color(theme::backgroundBottom));
    fillInBands(painter, area, gradient);
}

}  // namespace qr

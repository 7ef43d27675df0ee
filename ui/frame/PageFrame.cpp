#include "ui/frame/PageFrame.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// Fewer rows than the raster engine hands to its threads (it splits a fill
// of n rows into (n + 32) / 64 parts, and one part stays on the caller).
constexpr int maxSingleThreadRows = 64;

}  // namespace

PageFrame::PageFrame(QWidget* parent) : QWidget(parent), topBar_(new PageTopBar(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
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

void PageFrame::paintBackground(QPainter& painter, const QRect& area) {
    painter.fillRect(area, theme::color(theme::backgroundBase));
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, theme::color(theme::backgroundTop));
    gradient.setColorAt(1.0, theme::color(theme::backgroundBottom));
    // The raster engine shares a fill of more than about a hundred rows out
    // among a pool of threads, which it starts at its first such fill: at
    // start-up, seven threads for one background. Filled in bands of fewer
    // device rows the background stays on this thread, and every row still
    // takes its colour from the one gradient over the whole area, so the
    // pixels are those of a single fill. Under a transform that does not
    // keep whole rows whole, one fill.
    const QTransform& transform = painter.deviceTransform();
    const qreal scale = transform.m22();
    const bool wholeRows = transform.type() <= QTransform::TxScale && scale >= 1 &&
                           scale == std::floor(scale) && transform.dy() == std::floor(transform.dy());
    if (!wholeRows) {
        painter.fillRect(area, gradient);
        return;
    }
    const int band = std::max(1, static_cast<int>(maxSingleThreadRows / scale));
    for (int top = area.top(); top <= area.bottom(); top += band) {
        painter.fillRect(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)),
                         gradient);
    }
}

}  // namespace qr

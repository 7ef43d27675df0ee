#include "ui/brond/BrondPanelView.hpp"

#include <QPainter>

#include <cmath>
#include <cstdint>

#include "core/AppServices.hpp"
#include "ui/kit/Picture.hpp"

namespace qr {

BrondPanelView::BrondPanelView(std::string_view picture, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      scheduler_(scheduler),
      picture_(readPicture(
          QStringLiteral(":/") +
          QString::fromLatin1(picture.data(), static_cast<qsizetype>(picture.size())))) {
    setAttribute(Qt::WA_TranslucentBackground);
}

PanelKey* BrondPanelView::key(std::string_view name) const {
    for (PanelKey* k : keys_) {
        if (k->key().name == name) {
            return k;
        }
    }
    return nullptr;
}

QRectF BrondPanelView::pictureRect() const {
    return QRectF(fit_.x0, fit_.y0, fit_.w, fit_.h);
}

QRectF BrondPanelView::placed(const brond::Area& area) const {
    const brond::Rect box = area.place(fit_);
    return QRectF(box.x, box.y, box.width, box.height);
}

void BrondPanelView::sendBrondButton(ButtonEvent event, int code, int value) {
    appServices().agent().sendBrondButton(event, static_cast<std::uint8_t>(code),
                                          static_cast<std::uint16_t>(value));
}

PanelKey* BrondPanelView::addKey(const brond::Key& key, GestureRecogniser::Options options) {
    auto* made = new PanelKey(key, options, scheduler_, this);
    keys_.push_back(made);
    return made;
}

LedIndicator* BrondPanelView::addLamp(const brond::Lamp& lamp) {
    auto* made = new LedIndicator(lamp, this);
    lamps_.push_back(made);
    return made;
}

void BrondPanelView::resizeEvent(QResizeEvent*) {
    fit_ = brond::fitPanelPicture(width(), height());
    const QSize pictureSize(static_cast<int>(std::lround(fit_.w)),
                            static_cast<int>(std::lround(fit_.h)));
    if (!picture_.isNull() && !pictureSize.isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        scaled_ = QPixmap::fromImage(
            picture_.scaled(pictureSize * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    for (PanelKey* k : keys_) {
        k->place(fit_);
    }
    for (LedIndicator* lamp : lamps_) {
        lamp->place(fit_);
    }
    laidOut();
}

void BrondPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!scaled_.isNull()) {
        painter.drawPixmap(pictureRect(), scaled_, QRectF(QPointF(), scaled_.size()));
    }
    paintOverPicture(painter);
}

}  // namespace qr

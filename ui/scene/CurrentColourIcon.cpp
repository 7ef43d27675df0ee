#include "ui/scene/CurrentColourIcon.hpp"

#include <QPainter>

#include "ui/scene/ColourIconPainter.hpp"

namespace qr {

CurrentColourIcon::CurrentColourIcon(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(iconWidth, iconHeight + discRoom);
}

void CurrentColourIcon::setColour(Argb colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
}

void CurrentColourIcon::placeBox(QPoint topLeft) {
    move(topLeft - QPoint(0, discRoom));
}

QRect CurrentColourIcon::box() const {
    return QRect(geometry().topLeft() + QPoint(0, discRoom), QSize(iconWidth, iconHeight));
}

void CurrentColourIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.translate(0, discRoom);
    ColourIconPainter{theme::color(colour_)}.paint(painter, QSizeF(iconWidth, iconHeight));
}

}  // namespace qr

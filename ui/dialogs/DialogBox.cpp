#include "ui/dialogs/DialogBox.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/theme/Theme.hpp"

namespace qr {

DialogBox::DialogBox(QWidget* parent)
    : QWidget(parent),
      scroll_(new QScrollArea(this)),
      content_(new QWidget),
      column_(new QVBoxLayout(content_)) {
    setAttribute(Qt::WA_TranslucentBackground);
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(0);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(content_);
    // After setWidget, which turns it on: the box's gradient shows through.
    content_->setAutoFillBackground(false);
}

QSize DialogBox::sizeHint() const {
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(boxWidth)
                                                     : content_->sizeHint().height();
    return QSize(boxWidth, height);
}

QSize DialogBox::minimumSizeHint() const {
    // Any lower and the column scrolls.
    return QSize(boxWidth, 2 * padding);
}

void DialogBox::resizeEvent(QResizeEvent*) {
    scroll_->setGeometry(rect());
}

void DialogBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0.0, theme::color(theme::dialogGradientDark));
    gradient.setColorAt(1.0, theme::color(theme::dialogGradientLight));
    painter.fillPath(box, gradient);
}

}  // namespace qr

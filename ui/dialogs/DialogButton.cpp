#include "ui/dialogs/DialogButton.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

DialogButton::DialogButton(const QString& text, QWidget* parent)
    : DialogButton(text, QSize(buttonWidth, buttonHeight), labelPixels, parent) {}

DialogButton::DialogButton(const QString& text, QSize size, int labelSize, QWidget* parent)
    : TapControl(parent), text_(text), size_(size), labelPixels_(labelSize) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size_);
}

void DialogButton::changeEvent(QEvent* event) {
    TapControl::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void DialogButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(box, theme::color(enabled ? theme::accent : disabledFill));
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(theme::appFont(labelPixels_, 600));
    painter.setPen(theme::color(enabled ? theme::white : disabledLabel));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace qr

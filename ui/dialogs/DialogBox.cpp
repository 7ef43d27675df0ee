#include "ui/dialogs/DialogBox.hpp"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/controls/ElidedText.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/theme/Fonts.hpp"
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

DialogPage::DialogPage(QWidget* parent) : PageState(parent), box_(new DialogBox(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize DialogPage::sizeHint() const {
    return box_->sizeHint();
}

QSize DialogPage::minimumSizeHint() const {
    return box_->minimumSizeHint();
}

void DialogPage::resizeEvent(QResizeEvent*) {
    box_->setGeometry(rect());
}

void DialogPage::closeDialog() {
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->popRoute(this);
    }
}

ElidedText* makeDialogText(const QString& text, qreal pixels, QWidget* parent) {
    auto* shown = new ElidedText(text, parent);
    shown->setFont(theme::appFont(pixels, 500));
    shown->setTextColour(theme::color(theme::textPrimary));
    shown->setWordWrap(true);
    shown->setMaxLines(0);
    return shown;
}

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

DialogCheckBox::DialogCheckBox(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(side, side);
}

void DialogCheckBox::setChecked(bool checked) {
    if (checked != checked_) {
        checked_ = checked;
        update();
    }
}

void DialogCheckBox::setOnToggled(std::function<void(bool)> onToggled) {
    onToggled_ = std::move(onToggled);
}

void DialogCheckBox::tapped() {
    if (onToggled_) {
        auto run = onToggled_;
        run(!checked_);
    }
}

void DialogCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - squareSide) / 2.0, (height() - squareSide) / 2.0, squareSide,
                        squareSide);
    constexpr qreal corner = 2;
    constexpr qreal border = 2;
    if (!checked_) {
        painter.setPen(QPen(theme::color(untickedBorder), border));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(border / 2, border / 2, -border / 2, -border / 2),
                                corner, corner);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(tickedFill));
    painter.drawRoundedRect(square, corner, corner);
    // The tick, as the toolkit draws it: from the left middle down to the
    // bottom third and up to the top right.
    QPainterPath tick;
    tick.moveTo(square.left() + squareSide * 0.15, square.top() + squareSide * 0.45);
    tick.lineTo(square.left() + squareSide * 0.4, square.top() + squareSide * 0.7);
    tick.lineTo(square.left() + squareSide * 0.85, square.top() + squareSide * 0.25);
    painter.setPen(
        QPen(theme::color(theme::white), border, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

}  // namespace qr

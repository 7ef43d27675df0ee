#include "ui/connect/ConnectViews.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/PageTopBar.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

const QString signInText = QStringLiteral("Connect to the cloud");
const QString noNetworkText = QStringLiteral("No network connection");

constexpr int cardPadding = 16;
constexpr int glyphGap = 8;

int lineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).height()));
}

}  // namespace

ElidedText* makeListHeading(const QString& text, qreal pixels, int weight, QRgb colour,
                            QWidget* parent) {
    auto* heading = new ElidedText(text, parent);
    heading->setMaxLines(1);
    heading->setWordWrap(false);
    heading->setFont(theme::appFont(pixels, weight));
    heading->setTextColour(theme::color(colour));
    heading->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return heading;
}

// --- Add button ---

AddDeviceButton::AddDeviceButton(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize AddDeviceButton::sizeHint() const {
    return QSize(diameter, diameter);
}

void AddDeviceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal side = std::min(width(), height());
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(theme::accent));
    painter.drawEllipse(circle);
    painter.setFont(theme::iconFont(glyphPixels));
    painter.setPen(theme::color(theme::white));
    painter.drawText(circle, Qt::AlignCenter, theme::iconText(theme::Icon::add));
}

// --- Cloud heading ---

CloudHeading::CloudHeading(QWidget* parent)
    : QWidget(parent),
      title_(makeListHeading(QStringLiteral("Cloud devices"), 22, 500, theme::textPrimary, this)),
      refresh_(new IconButton(QString::fromLatin1(PageTopBar::refreshImage),
                              QSizeF(refreshIconSide, refreshIconSide), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    refresh_->hide();
}

void CloudHeading::setRefresh(bool shown, bool enabled) {
    refresh_->setVisible(shown);
    refresh_->setEnabled(enabled);
    refresh_->setTint(theme::color(enabled ? theme::accent : theme::muted));
    place();
}

QSize CloudHeading::sizeHint() const {
    const int height =
        std::max(title_->sizeHint().height(), static_cast<int>(std::ceil(refreshIconSide)));
    return QSize(200, height);
}

void CloudHeading::resizeEvent(QResizeEvent*) {
    place();
}

void CloudHeading::place() {
    const QSize icon = refresh_->sizeHint();
    const int iconRoom = refresh_->isVisibleTo(this) ? icon.width() + glyphGap : 0;
    refresh_->setGeometry(width() - icon.width(), (height() - icon.height()) / 2, icon.width(),
                          icon.height());
    title_->setGeometry(0, 0, std::max(0, width() - iconRoom), height());
}

// --- Sign-in card ---

CloudSignInCard::CloudSignInCard(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString CloudSignInCard::text() const {
    return signInText;
}

QSize CloudSignInCard::sizeHint() const {
    return QSize(200, cardHeight);
}

QSize CloudSignInCard::minimumSizeHint() const {
    return QSize(cardPadding * 2, cardHeight);
}

void CloudSignInCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, theme::color(theme::panel));
    const QFont font = theme::appFont(textPixels, 600);
    const QRectF box = QRectF(rect()).adjusted(cardPadding, 0, -cardPadding, 0);
    painter.setFont(font);
    painter.setPen(theme::color(theme::textSecondary));
    painter.drawText(box, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(signInText, Qt::ElideRight, box.width()));
}

// --- No network ---

NoNetworkView::NoNetworkView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QString NoNetworkView::text() const {
    return noNetworkText;
}

void NoNetworkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(theme::color(theme::muted));
    const QFont glyphFont = theme::iconFont(glyphPixels);
    const QFont textFont = theme::appFont(textPixels);
    const int glyphHeight = lineHeight(glyphFont);
    const int textHeight = lineHeight(textFont);
    const int top = (height() - glyphHeight - glyphGap - textHeight) / 2;
    painter.setFont(glyphFont);
    painter.drawText(QRect(0, top, width(), glyphHeight), Qt::AlignCenter,
                     theme::iconText(theme::Icon::wifiOff));
    painter.setFont(textFont);
    painter.drawText(QRect(0, top + glyphHeight + glyphGap, width(), textHeight), Qt::AlignCenter,
                     noNetworkText);
}

}  // namespace qr

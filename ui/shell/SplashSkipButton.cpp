#include "ui/shell/SplashSkipButton.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/shell/ReconnectSplash.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// The toolkit's text button: at least 64 x 36, its label padded by 8.
constexpr int buttonMinWidth = 64;
constexpr int buttonMinHeight = 36;
constexpr int buttonPadding = 8;

QFont skipFont() {
    return theme::appFont(ReconnectSplash::textPixels, 500);
}

}  // namespace

SplashSkipButton::SplashSkipButton(QWidget* parent) : TapControl(parent) {}

void SplashSkipButton::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

QSize SplashSkipButton::sizeHint() const {
    const QFontMetricsF metrics(skipFont());
    const int text = static_cast<int>(
        std::ceil(metrics.horizontalAdvance(QString::fromUtf8(ReconnectSplash::skipLabel))));
    const int line = static_cast<int>(std::ceil(metrics.height()));
    return QSize(std::max(buttonMinWidth, text + 2 * buttonPadding),
                 std::max(buttonMinHeight, line + 2 * buttonPadding));
}

void SplashSkipButton::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(std::min(1.0, opacity_));
    painter.setFont(skipFont());
    painter.setPen(theme::color(ReconnectSplash::skipColour));
    painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(ReconnectSplash::skipLabel));
}

}  // namespace qr

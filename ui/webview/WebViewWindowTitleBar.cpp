/*
 * Builds the bar as a child of the window, with a fixed height and themed colours. A title label
 * takes the spare width, and a square close button closes the window through QWidget::close, so
 * the window's closeEvent runs as for any close. A left press hands the move to the window system.
 */
#include "ui/webview/WebViewWindowTitleBar.hpp"

#include <QColor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QToolButton>
#include <QWindow>

#include "ui/kit/PlainText.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

WebViewWindowTitleBar::WebViewWindowTitleBar(const QString& title, int height, QWidget* window)
    : QWidget(window) {
    setObjectName(QStringLiteral("webViewTitleBar"));
    // The close button is the same size square, so a bar of 32 gives a 32 by 32 button.
    setFixedHeight(height);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The background takes the theme value's alpha through fromRgba.
    palette.setColor(QPalette::Window, QColor::fromRgba(theme::webViewTitleBar));
    palette.setColor(QPalette::WindowText, theme::color(theme::webViewTitleBarText));
    palette.setColor(QPalette::ButtonText, theme::color(theme::webViewTitleBarText));
    setPalette(palette);

    auto* layout = new QHBoxLayout(this);
    // 12 px before the title and 4 px after the button, none above or below, so the button fills
    // the bar's height.
    layout->setContentsMargins(12, 0, 4, 0);
    auto* label = new PlainTextLabel(title, this);
    label->setObjectName(QStringLiteral("webViewTitle"));
    layout->addWidget(label, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("webViewClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setFixedSize(height, height);
    layout->addWidget(close);
    connect(close, &QToolButton::clicked, window, &QWidget::close);
}

void WebViewWindowTitleBar::mousePressEvent(QMouseEvent* event) {
    // Without a native window handle there is nothing to move; the press still reaches QWidget.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
    }
    QWidget::mousePressEvent(event);
}

}  // namespace qr

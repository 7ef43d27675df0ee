#include "ui/shell/MainNavigation.hpp"

#include <QLinearGradient>
#include <QPainter>

#include "ui/theme/Theme.hpp"

namespace qr {

MainNavigation::MainNavigation(QWidget* parent) : PageState(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MainNavigation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPageBackground(painter, rect());
}

void paintPageBackground(QPainter& painter, const QRect& area) {
    painter.fillRect(area, theme::color(theme::backgroundBase));
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, theme::color(theme::backgroundTop));
    gradient.setColorAt(1.0, theme::color(theme::backgroundBottom));
    painter.fillRect(area, gradient);
}

}  // namespace qr

#include "ui/shell/ReconnectSplash.hpp"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/kit/ColourMath.hpp"
#include "ui/kit/Picture.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

QFont messageFont() {
    return theme::appFont(ReconnectSplash::textPixels);
}

}  // namespace

ReconnectSplash::ReconnectSplash(std::function<void()> onSkip, Scheduler& scheduler,
                                 QWidget* parent)
    : PageState(parent),
      onSkip_(std::move(onSkip)),
      pulse_(new QVariantAnimation(this)),
      skipFade_(new QVariantAnimation(this)),
      skipTimer_(scheduler,
                 [this] {
                     skipShown_ = true;
                     requestRebuild();
                 }),
      skip_(new SplashSkipButton(this)),
      launcher_(readPicture(QStringLiteral(":/assets/images/ic_launcher_round.png"))) {
    // There and back, 3 s each way, from the moment the splash exists.
    pulse_->setDuration(2 * pulseMillis);
    pulse_->setEasingCurve(QEasingCurve::Linear);
    pulse_->setStartValue(0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setEndValue(0.0);
    pulse_->setLoopCount(-1);
    pulse_->start();

    skipFade_->setDuration(skipFadeMillis);
    skipFade_->setEasingCurve(QEasingCurve::Linear);
    connect(skipFade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { skip_->setOpacity(value.toDouble()); });

    skip_->setEnabled(false);
    skip_->setOnTap([this] {
        if (skipShown_ && onSkip_) {
            // The callback usually removes the splash.
            auto run = onSkip_;
            run();
        }
    });
}

ReconnectSplash::~ReconnectSplash() {
    dispose();
}

void ReconnectSplash::start() {
    skipTimer_.setAfter(skipDelayMillis);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ReconnectSplash::build() {
    skip_->setEnabled(skipShown_);
    const double target = skipShown_ ? 1.0 : 0.0;
    const QVariant end = skipFade_->endValue();
    if ((end.isValid() ? end.toDouble() : 0.0) != target) {
        skipFade_->stop();
        skipFade_->setStartValue(skip_->opacity());
        skipFade_->setEndValue(target);
        skipFade_->start();
    }
    placeSkip();
}

void ReconnectSplash::onDispose() {
    pulse_->stop();
    skipFade_->stop();
    skipTimer_.cancel();
}

double ReconnectSplash::pulseProgress() const {
    const QVariant value = pulse_->currentValue();
    return value.isValid() ? value.toDouble() : 0.0;
}

QColor ReconnectSplash::pulseColour() const {
    return theme::color(lerpArgb(pulseLight, pulseDark, pulseProgress()));
}

QRect ReconnectSplash::messageRect() const {
    const QFontMetricsF metrics(messageFont());
    const int text =
        static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromUtf8(message))));
    const int line = static_cast<int>(std::ceil(metrics.height()));
    return QRect((width() - text) / 2, static_cast<int>(std::lround(messageTop * height())), text,
                 line);
}

void ReconnectSplash::placeSkip() {
    const QSize size = skip_->sizeHint();
    skip_->setGeometry((width() - size.width()) / 2,
                       static_cast<int>(std::lround(skipTop * height())), size.width(),
                       size.height());
}

void ReconnectSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::color(background));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.setBrush(pulseColour());
    painter.drawEllipse(centre, ringDiameter / 2.0, ringDiameter / 2.0);
    painter.setBrush(theme::color(background));
    painter.drawEllipse(centre, innerDiameter / 2.0, innerDiameter / 2.0);
    const qreal half = launcherSize / 2.0;
    painter.drawImage(QRectF(centre.x() - half, centre.y() - half, launcherSize, launcherSize),
                      launcher_);

    painter.setFont(messageFont());
    painter.setPen(theme::color(messageColour));
    painter.drawText(messageRect(), Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(message));
}

void ReconnectSplash::resizeEvent(QResizeEvent*) {
    placeSkip();
}

}  // namespace qr

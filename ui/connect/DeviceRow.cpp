#include "ui/connect/DeviceRow.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "device/model/Device.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

// A device whose address is not known yet reports this one.
const QString unsetAddress = QStringLiteral("0.0.0.0");

constexpr int lineGap = 2;

}  // namespace

QString deviceRowSubtitle(const Device& device) {
    const QString serial = QString::number(device.serial());
    const QString address = QString::fromStdString(device.address().toString());
    return address == unsetAddress ? serial : serial + QStringLiteral("  |  ") + address;
}

DeviceRow::DeviceRow(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

DeviceRow::~DeviceRow() = default;

void DeviceRow::setLook(const Look& look) {
    if (look == look_) {
        return;
    }
    look_ = look;
    const bool ringShown = trailing() == Trailing::ring;
    if (ringShown && ring_ == nullptr) {
        ring_ = new ProgressRing(this, scheduler_);
        ring_->setColour(theme::color(theme::white));
        ring_->setStrokeWidth(ProgressRing::defaultStrokeWidth);
        ring_->setDiameter(trailingSide);
        placeRing();
    }
    if (ring_ != nullptr) {
        ring_->setVisible(ringShown);
    }
    update();
}

void DeviceRow::enableTaps() {
    if (taps_ != nullptr) {
        return;
    }
    taps_ = new GestureRecogniser(*this, GestureRecogniser::Options{.tap = true});
    taps_->onTap = [this](QPointF) {
        if (onTap_) {
            // The tap may rebuild the page, which may then drop this row.
            auto run = onTap_;
            run();
        }
    };
}

QColor DeviceRow::cardColour() const {
    if (!look_.selected) {
        return theme::color(theme::card);
    }
    return theme::color(look_.connecting ? theme::deviceRowConnecting : theme::accent);
}

QColor DeviceRow::textColour() const {
    return theme::color(look_.selected ? theme::textPrimary : theme::textSecondary);
}

DeviceRow::Trailing DeviceRow::trailing() const {
    if (!look_.selected) {
        return Trailing::none;
    }
    return look_.connecting ? Trailing::ring : Trailing::glyph;
}

QRect DeviceRow::trailingRect() const {
    return QRect(width() - padding - trailingSide, (height() - trailingSide) / 2, trailingSide,
                 trailingSide);
}

QSize DeviceRow::sizeHint() const {
    return QSize(300, rowHeight);
}

QSize DeviceRow::minimumSizeHint() const {
    return QSize(padding * 2 + trailingSide, rowHeight);
}

void DeviceRow::resizeEvent(QResizeEvent*) {
    placeRing();
}

void DeviceRow::placeRing() {
    if (ring_ != nullptr) {
        ring_->setGeometry(trailingRect());
    }
}

void DeviceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, cardColour());

    const QFont titleFont = theme::appFont(titlePixels, 600);
    const QFont subtitleFont = theme::appFont(subtitlePixels, 500);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const qreal textRight =
        width() - padding - (trailing() == Trailing::none ? 0 : trailingSide + padding);
    const qreal textWidth = std::max<qreal>(0, textRight - padding);
    const qreal blockHeight = titleMetrics.height() + lineGap + subtitleMetrics.height();
    const qreal top = (height() - blockHeight) / 2;

    painter.setPen(textColour());
    painter.setFont(titleFont);
    painter.drawText(QRectF(padding, top, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(look_.name, Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.drawText(
        QRectF(padding, top + titleMetrics.height() + lineGap, textWidth, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subtitleMetrics.elidedText(look_.subtitle, Qt::ElideRight, textWidth));

    if (trailing() == Trailing::glyph) {
        painter.setFont(theme::iconFont(glyphPixels));
        painter.setPen(theme::color(theme::white));
        painter.drawText(trailingRect(), Qt::AlignCenter, theme::iconText(theme::Icon::insertLink));
    }
}

}  // namespace qr

#include "ui/scene/VerticalSlider.hpp"

#include <algorithm>
#include <cmath>

#include "ui/controls/ElidedText.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/scene/SliderTrackPainter.hpp"
#include "ui/scene/VerticalSliderTrack.hpp"
#include "ui/theme/Fonts.hpp"

namespace qr {

namespace {

constexpr int textWeight = 600;

struct ColumnGeometry {
    double valueBoxHeight;
    double gapAboveTrack;
    double trackHeight;
    double gapBelowTrack;
    double labelBoxHeight;
};

ColumnGeometry columnFor(double height) {
    return ColumnGeometry{
        std::min(0.065 * height, 20.0),
        std::min(0.033 * height, 14.77),
        0.715 * height,
        std::min(0.049 * height, 25.23),
        0.13 * height,
    };
}

int ceilPixels(double value) {
    return static_cast<int>(std::ceil(value - 1e-9));
}

}  // namespace

VerticalSlider::VerticalSlider(Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      valueText_(new ElidedText(this)),
      track_(new Track(*this)),
      label_(new ElidedText(options_.label, this)),
      gestures_(
          new GestureRecogniser(*track_, GestureRecogniser::Options{.drag = DragKind::vertical})) {
    setAttribute(Qt::WA_TranslucentBackground);
    for (ElidedText* text : {valueText_, label_}) {
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text->setMaxLines(options_.twoLineLabel ? 2 : 4);
    }
    valueText_->setTextColour(theme::color(theme::textSecondary));
    // A slider starts at 0 and shows it ("0%") before its owner sets a value.
    valueText_->setText(valueText());
    label_->setTextColour(theme::color(theme::textPrimary));

    gestures_->onDragStart = [this](const DragEvent& drag) {
        if (onDragStart) {
            onDragStart(options_.index);
        }
        dragStartValue_ = value_;
        dragStartY_ = drag.start.y();
    };
    gestures_->onDragUpdate = [this](const DragEvent& drag) {
        if (!dragStartValue_ || !dragStartY_) {
            return;
        }
        const double moved = (drag.position.y() - *dragStartY_) / trackHeight();
        moveTo(std::clamp(*dragStartValue_ - moved * rangeTop(), 0.0, rangeTop()));
        if (onChanged) {
            onChanged(value_, options_.index);
        }
    };
    // A drag that never started (a tap) ends nothing.
    const auto end = [this] {
        if (!dragStartValue_) {
            return;
        }
        dragStartValue_.reset();
        dragStartY_.reset();
        if (onDragEnd) {
            onDragEnd(options_.index);
        }
    };
    gestures_->onDragEnd = [end](const DragEvent&) { end(); };
    gestures_->onDragCancel = end;

    layoutColumn();
    scheduleTrackImage();
}

VerticalSlider::~VerticalSlider() = default;

double VerticalSlider::rangeTop() const {
    return options_.type == VerticalSliderType::hue ? 360.0 : 1.0;
}

double VerticalSlider::markerPosition() const {
    return trackHeight() - trackHeight() * value_ / rangeTop();
}

void VerticalSlider::setValue(double x) {
    if (std::isnan(x) || x < 0 || x > rangeTop()) {
        return;
    }
    moveTo(x);
}

QString VerticalSlider::valueText() const {
    if (options_.type != VerticalSliderType::fractional) {
        return {};
    }
    return QString::number(std::lround(value_ * options_.maxValue)) + QLatin1Char('%');
}

void VerticalSlider::setOptions(const Options& options) {
    const bool resized = options.height != options_.height || options.width != options_.width ||
                         options.sideWidth != options_.sideWidth;
    const bool recoloured = options.trackColour.rgba() != options_.trackColour.rgba();
    options_ = options;
    label_->setText(options_.label);
    for (ElidedText* text : {valueText_, label_}) {
        text->setMaxLines(options_.twoLineLabel ? 2 : 4);
    }
    if (resized) {
        layoutColumn();
    }
    if (recoloured) {
        scheduleTrackImage();
    }
    changed();
}

void VerticalSlider::setTrackColour(const QColor& colour) {
    if (colour.rgba() == options_.trackColour.rgba()) {
        return;
    }
    options_.trackColour = colour;
    scheduleTrackImage();
}

QRect VerticalSlider::trackRect() const {
    return track_->geometry();
}

QWidget& VerticalSlider::track() const {
    return *track_;
}

QSize VerticalSlider::sizeHint() const {
    return QSize(ceilPixels(options_.width + options_.sideWidth), ceilPixels(options_.height));
}

void VerticalSlider::layoutColumn() {
    const ColumnGeometry column = columnFor(options_.height);
    const double columnWidth = options_.width + options_.sideWidth;
    const double boxWidth = columnWidth - 5;
    const double boxLeft = (columnWidth - boxWidth) / 2;
    setFixedSize(sizeHint());

    valueText_->setFont(theme::appFont(std::min(0.7 * column.valueBoxHeight, 14.0), textWeight));
    valueText_->setGeometry(QRectF(boxLeft, 0, boxWidth, column.valueBoxHeight).toRect());

    const double trackTop = column.valueBoxHeight + column.gapAboveTrack;
    track_->setGeometry(static_cast<int>(std::lround((columnWidth - options_.width) / 2)),
                        static_cast<int>(std::lround(trackTop)), ceilPixels(options_.width),
                        ceilPixels(column.trackHeight));

    const double labelTop = trackTop + column.trackHeight + column.gapBelowTrack;
    label_->setFont(theme::appFont(std::min(0.35 * column.labelBoxHeight, 14.0), textWeight));
    label_->setGeometry(QRectF(boxLeft, labelTop, boxWidth, column.labelBoxHeight).toRect());
}

void VerticalSlider::scheduleTrackImage() {
    if (trackImagePending_) {
        return;
    }
    trackImagePending_ = true;
    // Painted on a later turn, once for every recolouring of this turn; a
    // slider removed meanwhile takes the call with it.
    QMetaObject::invokeMethod(
        this, [this] { buildTrackImage(); }, Qt::QueuedConnection);
}

void VerticalSlider::buildTrackImage() {
    trackImagePending_ = false;
    trackImage_ = paintSliderTrackPicture(options_.type, QSizeF(options_.width, trackHeight()),
                                          options_.trackColour, devicePixelRatioF());
    track_->update();
}

void VerticalSlider::moveTo(double value) {
    const double before = markerPosition();
    value_ = value;
    valueText_->setText(valueText());
    const double after = markerPosition();
    if (after == before) {
        return;
    }
    // Only the band between the old and the new marker changes: the marker
    // bars and, on a filled track, the fill between them. A pixel more on
    // either side takes the bars' anti-aliased edges.
    const double halfBar = options_.markerRatio * trackHeight() / 2;
    const double top = std::min(before, after) - halfBar - 1;
    const double bottom = std::max(before, after) + halfBar + 1;
    track_->update(QRectF(0, top, track_->width(), bottom - top).toAlignedRect());
}

void VerticalSlider::changed() {
    valueText_->setText(valueText());
    track_->update();
}

}  // namespace qr

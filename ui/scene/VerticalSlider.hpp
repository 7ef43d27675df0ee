#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui/scene/VerticalSliderType.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

class ElidedText;
class GestureRecogniser;

// The level control of the scene panel's tabs: a value text, a tall rounded
// track with a marker dragged up and down, and a label, in a column
// (width + sideWidth) x height. It reports drags through its callbacks and
// sends nothing itself; its owner moves it with setValue. A drag is
// relative: the value moves by the distance the pointer went since the drag
// began, a whole track height for the whole range, so a tap never jumps it.
class VerticalSlider : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString label{};
        // The whole column's height.
        double height = 490;
        // The track's width.
        double width = 60;
        // Added to the track's width for the column and its text boxes.
        double sideWidth = 40;
        // Factor of a fractional slider's value text.
        int maxValue = 100;
        // Handed back to every callback.
        int index = 0;
        VerticalSliderType type = VerticalSliderType::fractional;
        QColor accentColour = theme::color(theme::accent);
        QColor markerColour = theme::color(theme::sliderMarker);
        // A fractional track's fill, or the colour whose hue a saturation
        // track shows.
        QColor trackColour = theme::color(theme::sliderTrack);
        double markerRatio = 0.013;
        // The value text and the label wrap to 2 lines at most, else 4.
        bool twoLineLabel = false;
    };

    explicit VerticalSlider(Options options, QWidget* parent = nullptr);
    ~VerticalSlider() override;

    // Called once when a drag starts, once per pointer movement (also when
    // the value stays clamped at an end), and once when it ends or is
    // cancelled.
    std::function<void(int index)> onDragStart;
    std::function<void(double value, int index)> onChanged;
    std::function<void(int index)> onDragEnd;

    // Takes x when it lies in the slider's range (0..360 for hue, 0..1
    // otherwise); ignores anything else, also a value that is not a number.
    // Runs no callback.
    void setValue(double x);
    double value() const { return value_; }

    // The owner's new view: a new size recomputes the track's height and
    // keeps the picture (drawn to the new size); a new track colour paints
    // the picture again. The value stays.
    void setOptions(const Options& options);
    const Options& options() const { return options_; }
    void setTrackColour(const QColor& colour);

    // The top of the range: 360 for hue, 1 otherwise.
    double rangeTop() const;
    double trackHeight() const { return 0.715 * options_.height; }
    // The marker's distance from the track's top.
    double markerPosition() const;
    // Null until painted (a turn of the event loop after the slider is made
    // or recoloured).
    const QImage& trackImage() const { return trackImage_; }
    // "300%" for a fractional slider; empty for hue and saturation.
    QString valueText() const;
    bool dragging() const { return dragStartValue_.has_value(); }

    // The track, in this widget's coordinates; the tests drag on it.
    QRect trackRect() const;
    QWidget& track() const;

    QSize sizeHint() const override;

private:
    class Track;

    void layoutColumn();
    void scheduleTrackImage();
    void buildTrackImage();
    // A new value: its text and the part of the track it changes.
    void moveTo(double value);
    void changed();

    Options options_;
    double value_ = 0;
    std::optional<double> dragStartValue_;
    std::optional<double> dragStartY_;
    QImage trackImage_;
    bool trackImagePending_ = false;
    ElidedText* valueText_;
    Track* track_;
    ElidedText* label_;
    GestureRecogniser* gestures_;
};

}  // namespace qr

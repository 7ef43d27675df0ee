/*
 * Tests VerticalSlider: drags that move by distance and clamp at the ends, which values setValue
 * takes, the percent text of fractional sliders, the track pictures of hue and saturation sliders,
 * the fractional fill, partial repaints that must match a fresh paint, and the empty track shown
 * before its picture is made. SliderHost shows one slider in a 300 x 700 window and turns its
 * onDragStart, onChanged and onDragEnd callbacks into log lines and a list of values. dragTrack
 * drives the pointer down the track's middle in steps. Pixel checks read grabs or the slider's
 * trackImage, with small per-channel tolerances.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ui/PointerSteps.hpp"
#include "ui/SceneSteps.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/scene/VerticalSlider.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

using test::Pointer;

// A slider alone in a shown window, recording its callbacks as lines.
class SliderHost {
public:
    explicit SliderHost(VerticalSlider::Options options) {
        window_.resize(300, 700);
        // The window is the slider's parent and owns it, so the host deletes no slider itself.
        slider_ = new VerticalSlider(std::move(options), &window_);
        slider_->move(20, 20);
        // Callbacks are set before the window is shown, so nothing the slider reports is missed;
        // each log line carries the index given in the options.
        slider_->onDragStart = [this](int index) {
            log.push_back("start " + std::to_string(index));
        };
        slider_->onChanged = [this](double value, int index) {
            values.push_back(value);
            log.push_back("changed " + std::to_string(index));
        };
        slider_->onDragEnd = [this](int index) { log.push_back("end " + std::to_string(index)); };
        test::showAndWait(window_);
        test::settle();
    }

    VerticalSlider& slider() const { return *slider_; }
    QWidget& window() { return window_; }

    // Down at `fromY` on the track, past the gesture slop by 20 pixels in the
    // direction of `by` (where the drag starts), then `by` pixels further in
    // `steps` moves, and up.
    void dragTrack(int fromY, int by, int steps = 4) {
        // The pointer runs down the track's horizontal middle.
        Pointer pointer(slider_->track());
        const int x = slider_->track().width() / 2;
        // The first move goes 20 px in the drag's direction, past the slop; this is where the drag
        // starts.
        const int startY = fromY + (by < 0 ? -20 : 20);
        pointer.press({x, fromY});
        pointer.move({x, startY});
        for (int i = 1; i <= steps; ++i) {
            // Integer division spreads `by` over the steps: -143 in 4 steps gives moves to -35,
            // -71, -107 and -143.
            pointer.move({x, startY + by * i / steps});
        }
        pointer.release({x, startY + by});
    }

    std::vector<std::string> log;
    std::vector<double> values;

private:
    QWidget window_;
    VerticalSlider* slider_;
};

VerticalSlider::Options optionsOf(VerticalSliderType type, double height = 400) {
    VerticalSlider::Options options;
    options.label = QStringLiteral("Level");
    options.height = height;
    options.type = type;
    // Index 2, so the log lines read "start 2", "changed 2" and "end 2".
    options.index = 2;
    return options;
}

// Height 400 gives a track of 286 pixels, so half a track is a whole number
// of pixels.
TEST(VerticalSlider, DragsMoveByTheDistanceFromWhereTheDragBeganAndClampAtTheEnds) {
    SliderHost host(optionsOf(VerticalSliderType::hue));
    // Height 400 gives a 286 px track, and -143 below is exactly half of it.
    ASSERT_DOUBLE_EQ(host.slider().trackHeight(), 286.0);
    host.slider().setValue(100);

    host.dragTrack(200, -143);
    // A hue slider spans 360 over the track, so 143 px up adds 180 to 100, giving 280; dragging up
    // raises the value.
    EXPECT_DOUBLE_EQ(host.slider().value(), 280.0);
    EXPECT_EQ(host.log.front(), "start 2");
    EXPECT_EQ(host.log.back(), "end 2");
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "start 2"), 1);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "end 2"), 1);
    // One report per move after the drag began: four steps of the track.
    EXPECT_EQ(host.values.size(), 4u);

    host.slider().setValue(100);
    host.values.clear();
    // From 100, 286 px up in 6 steps: the fifth move at -238 px would add about 300, past 360, so
    // it clamps, and the sixth stays there.
    host.dragTrack(260, -286, 6);
    EXPECT_DOUBLE_EQ(host.slider().value(), 360.0);
    // Every move reports, also those that stay clamped at the top.
    ASSERT_EQ(host.values.size(), 6u);
    EXPECT_DOUBLE_EQ(host.values[4], 360.0);
    EXPECT_DOUBLE_EQ(host.values[5], 360.0);
}

TEST(VerticalSlider, APastTheBottomDragKeepsReportingZeroAndATapChangesNothing) {
    SliderHost host(optionsOf(VerticalSliderType::fractional));
    host.slider().setValue(0.25);
    // Down 250 px in 5 steps of 50, each about 0.175 of the range: 0.25 drops to about 0.075, then
    // below 0, where it clamps and stays.
    host.dragTrack(100, 250, 5);
    EXPECT_EQ(host.slider().value(), 0.0);
    ASSERT_EQ(host.values.size(), 5u);
    EXPECT_EQ(host.values[3], 0.0);
    EXPECT_EQ(host.values[4], 0.0);

    host.log.clear();
    host.slider().setValue(0.5);
    // A tap without a drag starts no drag, so the value stays and the log is empty.
    test::tap(host.slider().track(), QPoint(30, 40));
    EXPECT_EQ(host.slider().value(), 0.5);
    EXPECT_TRUE(host.log.empty());
}

TEST(VerticalSlider, SetValueTakesOnlyValuesInTheRangeAndRunsNoCallback) {
    struct Case {
        VerticalSliderType type;
        double given;
        double expected;
    };
    // A NaN fails any range test, so it is rejected like the out-of-range values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : std::vector<Case>{
             {VerticalSliderType::fractional, 1.5, 0.3},
             {VerticalSliderType::fractional, -0.1, 0.3},
             {VerticalSliderType::fractional, nan, 0.3},
             {VerticalSliderType::fractional, 1.0, 1.0},
             {VerticalSliderType::saturation, 2.0, 0.3},
             {VerticalSliderType::hue, 200.0, 200.0},
             {VerticalSliderType::hue, 360.0, 360.0},
             {VerticalSliderType::hue, 360.5, 0.3},
         }) {
        SCOPED_TRACE(c.given);
        SliderHost host(optionsOf(c.type));
        // Each case starts from 0.3 so a rejected value shows as 0.3 still held.
        host.slider().setValue(0.3);
        host.slider().setValue(c.given);
        // Fractional and saturation sliders take 1.0 but not 1.5, 2.0 or -0.1; hue takes 200 and
        // 360 but not 360.5.
        EXPECT_DOUBLE_EQ(host.slider().value(), c.expected);
        // setValue runs no callback, so a value set from outside is not reported back.
        EXPECT_TRUE(host.log.empty());
    }
}

TEST(VerticalSlider, OnlyAFractionalSliderShowsItsValueAsAPercentOfItsMaximum) {
    VerticalSlider::Options options = optionsOf(VerticalSliderType::fractional);
    options.maxValue = 600;
    SliderHost fractional(options);
    fractional.slider().setValue(0.5);
    // The text is the value times maxValue as a percent: 0.5 of 600 reads "300%", 1.0 reads
    // "600%".
    EXPECT_EQ(fractional.slider().valueText(), QStringLiteral("300%"));
    fractional.slider().setValue(1.0);
    EXPECT_EQ(fractional.slider().valueText(), QStringLiteral("600%"));

    SliderHost hue(optionsOf(VerticalSliderType::hue));
    hue.slider().setValue(120);
    // Hue and saturation sliders show no value text at all.
    EXPECT_TRUE(hue.slider().valueText().isEmpty());
    SliderHost saturation(optionsOf(VerticalSliderType::saturation));
    saturation.slider().setValue(0.5);
    EXPECT_TRUE(saturation.slider().valueText().isEmpty());
}

// The window's fill, so any spot where the slider paints nothing reads as this colour.
constexpr QRgb background = 0xFF123456;

// A window of 300 x 700 filled with `background`, for a slider put in it.
void onPlainBackground(QWidget& window) {
    // The fixed size gives the slider at height 490 room inside the window.
    window.resize(300, 700);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(background));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

// A slider starts at 0, and a fractional one says so from the start: "0%"
// above its track before its owner sets any value (a Dimmer or Speed slider
// whose scene has not reported one yet).
TEST(VerticalSlider, ANewSliderShowsItsValueTextBeforeAnyValueIsSet) {
    struct Case {
        const char* what;
        VerticalSliderType type;
        int maxValue;
        QString shown;
    };
    const Case cases[] = {
        {"dimmer", VerticalSliderType::fractional, 100, QStringLiteral("0%")},
        {"speed of a range of 600", VerticalSliderType::fractional, 600, QStringLiteral("0%")},
        {"hue", VerticalSliderType::hue, 100, QString()},
        {"saturation", VerticalSliderType::saturation, 100, QString()},
    };
    // The ink colour of the value text; pixels within 24 of it per channel count as text.
    constexpr QRgb textColour = 0xFFBFAFC7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        onPlainBackground(window);
        VerticalSlider::Options options = optionsOf(c.type, 490);
        options.maxValue = c.maxValue;
        auto* slider = new VerticalSlider(options, &window);
        slider->move(20, 20);
        test::showAndWait(window);
        test::settle();

        // The text box above the track, the first line of the column.
        const ElidedText* valueBox = nullptr;
        // The value box is the ElidedText lying wholly above the track; if several did, the last
        // one found would be used.
        for (const ElidedText* text : slider->findChildren<ElidedText*>()) {
            if (text->geometry().bottom() < slider->trackRect().top()) {
                valueBox = text;
            }
        }
        ASSERT_NE(valueBox, nullptr);
        // The lines the box shows, joined, must match the expected text exactly: "0%" or nothing.
        EXPECT_EQ(valueBox->shownLines().join(QLatin1Char('\n')), c.shown);

        const QImage shown = test::grabToFile(
            window, QStringLiteral("slider-unset-") +
                        QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')));
        int inked = 0;
        // The box is mapped into the window, since the grab is of the whole window.
        const QRect box(slider->mapTo(&window, valueBox->geometry().topLeft()),
                        valueBox->geometry().size());
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor p = test::pixelAt(shown, QPoint(x, y));
                if (std::abs(p.red() - qRed(textColour)) <= 24 &&
                    std::abs(p.green() - qGreen(textColour)) <= 24 &&
                    std::abs(p.blue() - qBlue(textColour)) <= 24) {
                    ++inked;
                }
            }
        }
        // An empty text must leave no ink; "0%" needs more than 10 inked pixels to count as
        // painted.
        if (c.shown.isEmpty()) {
            EXPECT_EQ(inked, 0);
        } else {
            EXPECT_GT(inked, 10) << "the value text is painted";
        }
    }
}

// The pixel of the track picture at a fraction of its height, in the
// picture's own device pixels.
QColor trackPixel(const VerticalSlider& slider, double fraction) {
    const QImage& picture = slider.trackImage();
    // The row is clamped to the last one, so fraction 1 reads the bottom row: for 300 rows,
    // lround(300) is 300, clamped to 299.
    const int row =
        std::min(picture.height() - 1, static_cast<int>(std::lround(fraction * picture.height())));
    return picture.pixelColor(picture.width() / 2, row);
}

void expectNear(const QColor& actual, QRgb expected, const char* where) {
    SCOPED_TRACE(where);
    // Alpha is not compared; only the three colour channels, within 4.
    EXPECT_NEAR(actual.red(), qRed(expected), 4);
    EXPECT_NEAR(actual.green(), qGreen(expected), 4);
    EXPECT_NEAR(actual.blue(), qBlue(expected), 4);
}

TEST(VerticalSlider, TrackPicturesRunRedBlueGreenForHueAndWhiteToTheColourForSaturation) {
    SliderHost hue(optionsOf(VerticalSliderType::hue, 490));
    // At construction the settle in SliderHost has already made the picture, so it is not null
    // here.
    ASSERT_FALSE(hue.slider().trackImage().isNull());
    // Hue runs red at the top, blue a third down, green two thirds down and red again at the
    // bottom.
    expectNear(trackPixel(hue.slider(), 0), 0xFFFF0000, "hue top");
    expectNear(trackPixel(hue.slider(), 1.0 / 3), 0xFF0000FF, "hue third");
    expectNear(trackPixel(hue.slider(), 2.0 / 3), 0xFF00FF00, "hue two thirds");
    expectNear(trackPixel(hue.slider(), 1), 0xFFFF0000, "hue bottom");

    VerticalSlider::Options options = optionsOf(VerticalSliderType::saturation, 490);
    options.trackColour = QColor(0xFF, 0, 0);
    SliderHost saturation(options);
    // Saturation runs from white at the top to the track colour at the bottom.
    expectNear(trackPixel(saturation.slider(), 0), 0xFFFFFFFF, "saturation top");
    expectNear(trackPixel(saturation.slider(), 1), 0xFFFF0000, "saturation bottom");

    // What the screen shows: the track drawn from the picture.
    const QImage shown = test::grabToFile(saturation.slider(), QStringLiteral("slider-saturation"));
    const QRect track = saturation.slider().trackRect();
    // 12 px above the track's bottom, still a little short of pure red, since the gradient there
    // holds a little white.
    expectNear(test::pixelAt(shown, track.center() + QPoint(0, track.height() / 2 - 12)),
               0xFFFF0A0A, "drawn bottom");
    // Every row down the middle is the picture's row, stretched to the track,
    // down to the marker at the bottom.
    const QImage& picture = saturation.slider().trackImage();
    const double height = saturation.slider().trackHeight();
    for (int y = 0; y < height - 3; ++y) {
        const int row =
            std::min(picture.height() - 1, static_cast<int>((y + 0.5) * picture.height() / height));
        const QColor drawn = test::pixelAt(shown, QPoint(track.center().x(), track.top() + y));
        const QColor painted = picture.pixelColor(0, row);
        ASSERT_NEAR(drawn.red(), painted.red(), 4) << y;
        ASSERT_NEAR(drawn.green(), painted.green(), 4) << y;
        ASSERT_NEAR(drawn.blue(), painted.blue(), 4) << y;
    }
}

TEST(VerticalSlider, ANewTrackColourPaintsThePictureAgainAndANewSizeKeepsIt) {
    VerticalSlider::Options options = optionsOf(VerticalSliderType::saturation, 490);
    options.trackColour = QColor(0xFF, 0, 0);
    SliderHost host(options);
    // The image's cache key tells whether the picture was painted again or kept.
    const qint64 redPicture = host.slider().trackImage().cacheKey();

    options.height = 400;
    // Only the height changes; the picture is kept and stretched to the new 286 px track.
    host.slider().setOptions(options);
    test::settle();
    EXPECT_EQ(host.slider().trackImage().cacheKey(), redPicture);
    EXPECT_DOUBLE_EQ(host.slider().trackHeight(), 286.0);

    // A new track colour repaints the picture, giving it a new cache key, still white at the top.
    host.slider().setTrackColour(QColor(0, 0, 0xFF));
    test::settle();
    EXPECT_NE(host.slider().trackImage().cacheKey(), redPicture);
    expectNear(trackPixel(host.slider(), 1), 0xFF0000FF, "blue bottom");
    expectNear(trackPixel(host.slider(), 0), 0xFFFFFFFF, "still white at the top");
}

TEST(VerticalSlider, AFractionalTrackIsFilledBelowTheMarkerInTheAccentColour) {
    SliderHost host(optionsOf(VerticalSliderType::fractional, 490));
    // A fractional value of 0.5 puts the marker part-way down, with the fill below it.
    host.slider().setValue(0.5);
    test::settle();
    const QImage shown = test::grabToFile(host.slider(), QStringLiteral("slider-fractional"));
    const QRect track = host.slider().trackRect();
    const int middle = track.center().x();
    // Above the marker the track colour, below it the accent, at the middle
    // the marker bar.
    expectNear(test::pixelAt(shown, QPoint(middle, track.top() + 60)), 0xFF4D3E55, "above");
    expectNear(test::pixelAt(shown, QPoint(middle, track.bottom() - 60)), 0xFF7A6188, "below");
    // 175 px below the track's top is on the marker bar at this height and value.
    expectNear(test::pixelAt(shown, QPoint(middle, track.top() + 175)), 0xFF312736, "marker");
}

// Each move repaints only the part of the track that it changes: what was
// flushed to the screen must still be the whole track as a fresh paint
// draws it.
TEST(VerticalSlider, AfterEachMoveTheScreenShowsTheTrackAsAFreshPaintDoes) {
    struct Case {
        VerticalSliderType type;
        double start;
        double jump;
    };
    for (const Case& c : std::vector<Case>{{VerticalSliderType::fractional, 0.5, 0.1},
                                           {VerticalSliderType::hue, 180, 20},
                                           {VerticalSliderType::saturation, 0.5, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SliderHost host(optionsOf(c.type, 490));
        // The track's rectangle in window coordinates, the frame the comparison works in.
        const QRect track(host.slider().mapTo(&host.window(), host.slider().trackRect().topLeft()),
                          host.slider().trackRect().size());
        // The first comparison has no result when grabs are not in device pixels at this ratio;
        // the test is then skipped, since partial repaints could not be compared by pixel.
        if (!test::shownUnlikeAFreshPaint(host.window(), track)) {
            GTEST_SKIP() << "the screen's grabs are not in device pixels at this ratio";
        }
        // A set value, a drag down, a drag up and a direct jump are each checked, as each may
        // repaint a different part of the track.
        host.slider().setValue(c.start);
        test::settle();
        EXPECT_EQ(test::shownUnlikeAFreshPaint(host.window(), track), 0) << "set";
        host.dragTrack(200, 40, 10);
        EXPECT_EQ(test::shownUnlikeAFreshPaint(host.window(), track), 0) << "down";
        host.dragTrack(240, -90, 15);
        EXPECT_EQ(test::shownUnlikeAFreshPaint(host.window(), track), 0) << "up";
        host.slider().setValue(c.jump);
        test::settle();
        EXPECT_EQ(test::shownUnlikeAFreshPaint(host.window(), track), 0) << "jump";
    }
}

TEST(VerticalSlider, UntilItsPictureIsPaintedTheTrackIsAnEmptyBox) {
    QWidget window;
    onPlainBackground(window);
    test::showAndWait(window);
    // The slider is added after the window is already shown, and its value set and shown before
    // the event loop turns.
    auto* slider = new VerticalSlider(optionsOf(VerticalSliderType::fractional, 490), &window);
    slider->move(20, 20);
    slider->setValue(0.5);
    slider->show();
    // Grabbed before the event loop turns, which is when the picture is made.
    const QImage empty = test::grabToFile(window, QStringLiteral("slider-before-picture"));
    // The grab has not made the picture; it still does not exist until the settle below.
    ASSERT_TRUE(slider->trackImage().isNull());
    test::settle();
    ASSERT_FALSE(slider->trackImage().isNull());
    const QImage painted = test::grabToFile(window, QStringLiteral("slider-picture-painted"));

    // Track rectangle mapped into the window, since both grabs are of the whole window.
    const QRect track(slider->mapTo(&window, slider->trackRect().topLeft()),
                      slider->trackRect().size());
    const int middle = track.center().x();
    struct Spot {
        const char* where;
        int y;
        QRgb painted;
    };
    for (const Spot& spot : std::vector<Spot>{{"above", track.top() + 60, 0xFF4D3E55},
                                              {"below", track.bottom() - 60, 0xFF7A6188},
                                              {"marker", track.top() + 175, 0xFF312736}}) {
        // Before the picture, all three spots show only the window's fill; after it, the track
        // colour, the accent and the marker.
        expectNear(test::pixelAt(empty, QPoint(middle, spot.y)), background, spot.where);
        expectNear(test::pixelAt(painted, QPoint(middle, spot.y)), spot.painted, spot.where);
    }
}

}  // namespace
}  // namespace qr

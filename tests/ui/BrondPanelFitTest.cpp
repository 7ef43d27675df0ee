#include <gtest/gtest.h>

#include "ui/brond/PanelFit.hpp"
#include "ui/brond/PanelLayouts.hpp"

namespace qr::brond {
namespace {

struct FitCase {
    const char* what;
    double maxWidth;
    double maxHeight;
    PanelPictureFit expected;
};

TEST(FitPanelPicture, LargestPictureOfTheRatioCentredInTheSpace) {
    const FitCase cases[] = {
        // Wider than the pictures: as tall as the space, centred across it.
        {"wide", 1000, 480, {348.53333333333336, 480, 325.73333333333335, 0}},
        {"landscape box", 1056, 570, {413.88333333333338, 570, 321.05833333333331, 0}},
        // Taller: as wide as the space, centred up and down.
        {"tall", 300, 600, {300, 413.15990818668706, 0, 93.42004590665647}},
        {"narrow strip", 100, 2000, {100, 137.71996939556236, 0, 931.14001530221882}},
        // The pictures' own ratio fills the space exactly.
        {"own size", 1307, 1800, {1307, 1800, 0, 0}},
        {"half size", 653.5, 900, {653.5, 900, 0, 0}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PanelPictureFit fit = fitPanelPicture(c.maxWidth, c.maxHeight);
        EXPECT_DOUBLE_EQ(fit.w, c.expected.w);
        EXPECT_DOUBLE_EQ(fit.h, c.expected.h);
        EXPECT_NEAR(fit.x0, c.expected.x0, 1e-9);
        EXPECT_NEAR(fit.y0, c.expected.y0, 1e-9);
    }
}

struct PlaceCase {
    const char* what;
    Area area;
    Rect expected;
};

// The places the tables derive (rows spread evenly, corners, cells), on the
// pictures' own 1307 x 1800 pixels.
TEST(BrondPanelLayouts, DerivedPlacesAtThePicturesOwnSize) {
    const PanelPictureFit fit{1307, 1800, 0, 0};
    const PlaceCase cases[] = {
        // Four rows of 165.6 in a column 784.2 tall: gaps of 24.36.
        {"Brond 1 scene key 1", brond1::sceneKeys[0].area, {241.795, 210.66, 165.6, 165.6}},
        {"Brond 1 scene key 4", brond1::sceneKeys[3].area, {241.795, 780.54, 165.6, 165.6}},
        {"Brond 1 scene key 5", brond1::sceneKeys[4].area, {899.95, 210.66, 165.6, 165.6}},
        {"Brond 1 scene lamp 1", brond1::sceneLeds[0].area, {407.395, 288.06, 50.4, 10.8}},
        {"Brond 1 scene lamp 5", brond1::sceneLeds[4].area, {849.55, 288.06, 50.4, 10.8}},
        {"Brond 1 blackout lamp", brond1::blackoutLamp.area, {648.1, 106.2, 10.8, 28.8}},
        {"Brond 1 page lamp 0", brond1::pageLeds[0].area, {294.65966666666667, 1166.4, 10.8, 28.8}},
        {"Brond 1 level lamp 8", brond1::levelLeds[8].area, {983.7445, 1486.8, 10.8, 28.8}},
        {"Brond 1 dimmer strip", brond1::dimmerStrip.area, {222.19, 1558.8, 862.62, 108}},
        {"Brond 3 dimmerConf lamp", brond3::modeLamps[0].area, {145.53, 780.3, 28.754, 18}},
        {"Brond 3 speed lamp", brond3::modeLamps[3].area, {1132.716, 1665.72, 28.754, 18}},
        {"Brond 3 wheel", brond3::wheel.area, {248.33, 837, 810.34, 792}},
        {"Brond 5 scene key 6", brond5::sceneKeys[5].area, {1046.907, 217.8, 196.05, 180}},
        {"Brond 5 scene lamp 6", brond5::sceneLeds[5].area, {1122.432, 340.2, 45, 9}},
        {"Brond 5 hue ring", brond5::hueRing.area, {248.33, 495, 810.34, 810}},
        {"Brond 5 centre key", brond5::centreKey.area, {607.755, 837, 91.49, 126}},
        {"Brond 5 colour dot", brond5::colourDot, {633.895, 495, 39.21, 810}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect placed = c.area.place(fit);
        EXPECT_NEAR(placed.x, c.expected.x, 1e-9);
        EXPECT_NEAR(placed.y, c.expected.y, 1e-9);
        EXPECT_NEAR(placed.width, c.expected.width, 1e-9);
        EXPECT_NEAR(placed.height, c.expected.height, 1e-9);
    }
    // The panels' own measures.
    EXPECT_NEAR(brond1::dimmerStripLength.in(fit), 829.945, 1e-9);
    EXPECT_NEAR(brond3::wheelCentreX.in(fit), 405.17, 1e-9);
    EXPECT_NEAR(brond3::wheelCentreY.in(fit), 396, 1e-9);
    EXPECT_NEAR(brond5::ringCentreX.in(fit), 405.17, 1e-9);
    EXPECT_NEAR(brond5::ringCentreY.in(fit), 405, 1e-9);
}

// A panel of another size places everything in proportion, from its origin.
TEST(BrondPanelLayouts, PlacesFollowTheFittedPicture) {
    const PanelPictureFit fit = fitPanelPicture(1000, 480);
    const Rect key = brond3::okKey.area.place(fit);
    EXPECT_NEAR(key.x, 500, 1e-9);
    EXPECT_NEAR(key.y, 122.4, 1e-9);
    EXPECT_NEAR(key.width, 59.250666666666675, 1e-9);
    EXPECT_NEAR(key.height, 38.4, 1e-9);
}

}  // namespace
}  // namespace qr::brond

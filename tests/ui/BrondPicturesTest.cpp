#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "ui/brond/PanelFit.hpp"
#include "ui/brond/PanelLayouts.hpp"

namespace qr::brond {
namespace {

// The controller pictures as the panels load them, checked against the
// tables the panels lay their touch areas out from.
struct Panel {
    const char* path;
    std::span<const Key> keys;
    std::span<const Lamp> lamps;
    PictureLook look;
};

const Panel kPanels[] = {
    {":/assets/images/brond_vint.png", brond1::keys, brond1::lamps, brond1::look},
    {":/assets/images/brond3.png", brond3::keys, brond3::lamps, brond3::look},
    {":/assets/images/brond_5.png", brond5::keys, brond5::lamps, brond5::look},
};

// The pictures' own pixels: the fit of a space of exactly their size.
constexpr PanelPictureFit kOwnSize{1307, 1800, 0, 0};

QImage load(const char* path) {
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
}

// The pixel that holds the point.
QRgb pixelAt(const QImage& image, double x, double y) {
    return image.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

std::string hex(QRgb colour) {
    return QString::number(colour, 16).toStdString();
}

// A point `radius` from the centre towards three o'clock (0), twelve (90),
// nine (180) or six (270).
struct Compass {
    const char* name;
    double dx;
    double dy;
};
const Compass kCompass[] = {{"right", 1, 0}, {"up", 0, -1}, {"left", -1, 0}, {"down", 0, 1}};

bool onALamp(const Panel& panel, double x, double y) {
    for (const Lamp& lamp : panel.lamps) {
        Rect box = lamp.area.place(kOwnSize);
        if (lamp.shape == Shape::circle) {
            box = circleBounds(box);
        }
        if (box.contains(x, y)) {
            return true;
        }
    }
    return false;
}

TEST(BrondPictures, EachIsEmbeddedAtTheRatioWithRoundedCorners) {
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.path);
        const QImage image = load(panel.path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1307, 1800));
        for (const QPoint corner :
             {QPoint(1, 1), QPoint(1305, 1), QPoint(1, 1798), QPoint(1305, 1798)}) {
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0);
        }
        EXPECT_EQ(qAlpha(image.pixel(653, 20)), 255);
        EXPECT_EQ(qAlpha(image.pixel(10, 900)), 255);
    }
}

// Under the centre of every touch area the picture shows that key's face (or
// the window of the lamp set into it); just outside the face, the bare front.
TEST(BrondPictures, EveryKeyIsDrawnUnderItsTouchArea) {
    int keys = 0;
    for (const Panel& panel : kPanels) {
        const QImage image = load(panel.path);
        ASSERT_EQ(image.size(), QSize(1307, 1800)) << panel.path;
        for (const Key& key : panel.keys) {
            if (key.kind == KeyKind::wheel) {
                continue;
            }
            ++keys;
            SCOPED_TRACE(std::string(panel.path) + " " + std::string(key.name));
            const Rect area = key.area.place(kOwnSize);
            const double cx = area.centreX();
            const double cy = area.centreY();
            const QRgb expected = onALamp(panel, cx, cy) ? panel.look.socket : panel.look.key;
            EXPECT_EQ(hex(pixelAt(image, cx, cy)), hex(expected)) << "at the centre";

            const Rect face = faceBounds(key, kOwnSize);
            EXPECT_LT(std::abs(face.centreX() - cx), 1e-9);
            EXPECT_LT(std::abs(face.centreY() - cy), 1e-9);
            for (const Compass& side : kCompass) {
                const double x = cx + side.dx * (face.width / 2 + 3);
                const double y = cy + side.dy * (face.height / 2 + 3);
                EXPECT_EQ(hex(pixelAt(image, x, y)), hex(panel.look.body))
                    << "3 px " << side.name << " of the face";
            }
        }
    }
    EXPECT_EQ(keys, 13 + 10 + 12);
}

struct RingColour {
    double dx;
    double dy;
    QRgb colour;
};

void expectNear(QRgb shown, QRgb expected, int tolerance) {
    EXPECT_LE(std::abs(qRed(shown) - qRed(expected)), tolerance) << hex(shown);
    EXPECT_LE(std::abs(qGreen(shown) - qGreen(expected)), tolerance) << hex(shown);
    EXPECT_LE(std::abs(qBlue(shown) - qBlue(expected)), tolerance) << hex(shown);
    EXPECT_EQ(qAlpha(shown), 255);
}

// The wheel and the hue ring are rings round the keys in their middle: the
// ring all round the centre, the bare front just outside it and in its hole.
TEST(BrondPictures, EachWheelIsARingRoundItsCentre) {
    const Key* wheels[] = {findKey(brond3::keys, "sliderWheel"), findKey(brond5::keys, "hueRing")};
    const Panel* panels[] = {&kPanels[1], &kPanels[2]};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(wheels[i], nullptr);
        const Key& wheel = *wheels[i];
        const Panel& panel = *panels[i];
        SCOPED_TRACE(std::string(panel.path) + " " + std::string(wheel.name));
        const QImage image = load(panel.path);
        const Rect area = wheel.area.place(kOwnSize);
        const Rect ring = faceBounds(wheel, kOwnSize);
        EXPECT_LT(std::abs(ring.centreX() - area.centreX()), 1e-9);
        EXPECT_LT(std::abs(ring.centreY() - area.centreY()), 1e-9);
        // The touch circle is the largest the area holds.
        EXPECT_LT(std::abs(ring.width - std::min(area.width, area.height)), 1e-9);
        const double outer = ring.width / 2;
        const double inner = outer * wheel.face.hole;
        for (const Compass& side : kCompass) {
            SCOPED_TRACE(side.name);
            const auto at = [&](double radius) {
                return pixelAt(image, area.centreX() + side.dx * radius,
                               area.centreY() + side.dy * radius);
            };
            if (wheel.name == "sliderWheel") {
                EXPECT_EQ(hex(at((outer + inner) / 2)), hex(panel.look.key));
            }
            EXPECT_EQ(hex(at(outer + 3)), hex(panel.look.body));
            EXPECT_EQ(hex(at(inner - 3)), hex(panel.look.body));
        }
    }
}

// The hue ring shows the hue each place sends: the value runs from 30 degrees
// below three o'clock counter-clockwise through 1530 steps, 255 for each sixth
// of the colour circle (red, yellow, green, cyan, blue, magenta).
TEST(BrondPictures, HueRingShowsTheHueItsPositionsSend) {
    const QImage image = load(":/assets/images/brond_5.png");
    const Rect ring = faceBounds(brond5::hueRing, kOwnSize);
    const double radius = ring.width / 2 * (1 + brond5::hueRing.face.hole) / 2;
    const RingColour colours[] = {
        {1, 0, 0xFFFF8000},   // value 127: hue 30
        {0, -1, 0xFF00FF00},  // 510: 120
        {-1, 0, 0xFF0080FF},  // 892: 210
        {0, 1, 0xFFFF00FF},   // 1274: 300
        // 60 degrees below three o'clock, a sixth before the start: magenta
        // turning red (value 1402, hue 330).
        {0.5, 0.8660254037844386, 0xFFFF0080},
    };
    for (const RingColour& c : colours) {
        SCOPED_TRACE(hex(c.colour));
        expectNear(pixelAt(image, ring.centreX() + c.dx * radius, ring.centreY() + c.dy * radius),
                   c.colour, 3);
    }
}

// Every lamp the panels paint has an unlit window under it, which shows
// while the lamp is off (an unlit lamp is transparent).
TEST(BrondPictures, EveryLampHasAWindowUnderIt) {
    int lamps = 0;
    for (const Panel& panel : kPanels) {
        const QImage image = load(panel.path);
        for (const Lamp& lamp : panel.lamps) {
            const Rect box = lamp.area.place(kOwnSize);
            SCOPED_TRACE(std::string(panel.path) + " lamp at " + std::to_string(box.x) + ", " +
                         std::to_string(box.y));
            EXPECT_EQ(hex(pixelAt(image, box.centreX(), box.centreY())), hex(panel.look.socket));
            ++lamps;
        }
    }
    EXPECT_EQ(lamps, 26 + 5 + 6);
}

// The Brond 3 display is painted over dark glass, framed on three sides.
TEST(BrondPictures, Brond3DisplayAreaIsGlass) {
    const QImage image = load(":/assets/images/brond3.png");
    const Rect display = brond3::displayBackground.place(kOwnSize);
    for (const Rect line :
         {brond3::topDisplayLine.place(kOwnSize), brond3::displayNumber.place(kOwnSize),
          brond3::bottomDisplayLine.place(kOwnSize)}) {
        EXPECT_EQ(hex(pixelAt(image, line.centreX(), line.centreY())), hex(brond3::look.glass));
    }
    EXPECT_EQ(hex(pixelAt(image, display.x + 2, display.y + 2)), hex(brond3::look.glass));
    EXPECT_EQ(hex(pixelAt(image, display.right() - 2, display.bottom() - 2)),
              hex(brond3::look.glass));
    EXPECT_EQ(hex(pixelAt(image, display.x - 6, display.centreY())), hex(brond3::look.rim));
}

}  // namespace
}  // namespace qr::brond

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/kit/ColourMath.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

struct Picture {
    const char* path;
    QSize size;
    bool tinted;  // white on alpha, for the icon buttons' tint
};

// Twice the largest logical size each is shown at, keeping the boxes' ratios.
const Picture kPictures[] = {
    {":/assets/images/ic_home.png", {48, 48}, true},
    {":/assets/images/ic_remote.png", {48, 48}, true},
    {":/assets/images/ic_connect.png", {48, 48}, true},
    {":/assets/images/ic_zone.png", {48, 48}, true},
    {":/assets/images/ic_menu.png", {36, 36}, true},
    {":/assets/images/ic_refresh.png", {68, 68}, true},
    {":/assets/images/ic_settings.png", {44, 44}, true},
    {":/assets/images/ic_launcher_round.png", {220, 220}, false},
    {":/assets/images/ic_favorite_on.png", {64, 59}, true},
    {":/assets/images/ic_favorite_off.png", {64, 59}, true},
    {":/assets/images/ic_play.png", {52, 60}, true},
    {":/assets/images/ic_pause.png", {56, 64}, true},
    {":/assets/images/ic_reset.png", {65, 72}, true},
    {":/assets/images/ic_edit.png", {50, 50}, true},
    {":/assets/images/rc_colour_circle.png", {800, 800}, false},
};

QImage load(const char* path) {
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
}

// Every pixel's colour where it is not fully transparent.
std::vector<QRgb> visibleColours(const QImage& image) {
    std::vector<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0) {
                colours.push_back(pixel & 0x00ffffffu);
            }
        }
    }
    return colours;
}

TEST(Pictures, EveryPictureIsEmbeddedAtItsSizeWithAShapeOnAlpha) {
    // A sheet of them all on the screens' dark background, for the eye: one
    // cell each, the icons at three times their picture size.
    constexpr int cell = 230;
    QImage sheet(cell * 6, cell * 3, QImage::Format_ARGB32);
    sheet.fill(QColor(0xFF3A2E3C));
    QPainter painter(&sheet);
    int index = 0;
    for (const Picture& picture : kPictures) {
        SCOPED_TRACE(picture.path);
        const QImage image = load(picture.path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), picture.size);
        EXPECT_TRUE(QImage(QString::fromLatin1(picture.path)).hasAlphaChannel());
        int transparent = 0;
        int opaque = 0;
        for (int py = 0; py < image.height(); ++py) {
            for (int px = 0; px < image.width(); ++px) {
                const int alpha = qAlpha(image.pixel(px, py));
                transparent += alpha == 0 ? 1 : 0;
                opaque += alpha == 255 ? 1 : 0;
            }
        }
        const int area = image.width() * image.height();
        EXPECT_GT(opaque, area / 10);
        EXPECT_GT(transparent, area / 10);

        const QSize shown = image.width() > 100 ? image.size().scaled(QSize(cell - 10, cell - 10),
                                                                      Qt::KeepAspectRatio)
                                                : image.size() * 3;
        const QPoint origin(index % 6 * cell + (cell - shown.width()) / 2,
                            index / 6 * cell + (cell - shown.height()) / 2);
        painter.fillRect(QRect(origin, shown), QColor(0xFF1A161C));
        painter.drawImage(QRect(origin, shown), image);
        ++index;
    }
    painter.end();
    sheet.save(test::grabFolder() + QStringLiteral("/pictures-sheet.png"));
}

TEST(Pictures, IconsAreOneColourOnAlphaSoATintReplacesIt) {
    for (const Picture& picture : kPictures) {
        if (QString::fromLatin1(picture.path).contains(QStringLiteral("rc_colour_circle"))) {
            continue;
        }
        SCOPED_TRACE(picture.path);
        const std::vector<QRgb> colours = visibleColours(load(picture.path));
        ASSERT_FALSE(colours.empty());
        const QRgb first = colours.front();
        EXPECT_TRUE(
            std::all_of(colours.begin(), colours.end(), [first](QRgb c) { return c == first; }));
        if (picture.tinted) {
            EXPECT_EQ(first, 0x00FFFFFFu);
        }
    }
}

TEST(Pictures, MenuIconLooksDifferentUpsideDown) {
    const QImage menu = load(":/assets/images/ic_menu.png");
    const QImage turned = menu.mirrored(true, true);  // both axes: half a turn
    int differing = 0;
    int shape = 0;
    for (int y = 0; y < menu.height(); ++y) {
        for (int x = 0; x < menu.width(); ++x) {
            const int a = qAlpha(menu.pixel(x, y));
            shape += a > 127 ? 1 : 0;
            differing += std::abs(a - qAlpha(turned.pixel(x, y))) > 127 ? 1 : 0;
        }
    }
    ASSERT_GT(shape, 0);
    EXPECT_GT(differing, shape / 4);
}

// Where the wheel's gesture reads a pixel's centre, by its own mapping: the
// angle from the top, clockwise, in turns; the radius as a fraction of half
// the smaller side.
struct Polar {
    double angle;
    double radius;
};
Polar gesturePolar(const QImage& wheel, int x, int y) {
    const double dx = x + 0.5 - wheel.width() / 2.0;
    const double dy = wheel.height() / 2.0 - (y + 0.5);
    return {std::atan2(dx, dy) / 6.28318530717958,
            std::sqrt(dx * dx + dy * dy) / (std::min(wheel.width(), wheel.height()) / 2.0)};
}

void expectNear(QRgb shown, Argb expected, int tolerance) {
    EXPECT_LE(std::abs(qRed(shown) - redOf(expected)), tolerance);
    EXPECT_LE(std::abs(qGreen(shown) - greenOf(expected)), tolerance);
    EXPECT_LE(std::abs(qBlue(shown) - blueOf(expected)), tolerance);
    EXPECT_EQ(qAlpha(shown), alphaOf(expected));
}

TEST(Pictures, ColourCircleShowsTheColourTheGestureReadsThere) {
    const QImage wheel = load(":/assets/images/rc_colour_circle.png");
    ASSERT_EQ(wheel.size(), QSize(800, 800));
    const QPoint points[] = {{400, 400}, {400, 30},  {770, 400}, {400, 770},
                             {30, 400},  {610, 190}, {240, 650}, {520, 455}};
    for (const QPoint p : points) {
        SCOPED_TRACE(QStringLiteral("at %1, %2").arg(p.x()).arg(p.y()).toStdString());
        const Polar polar = gesturePolar(wheel, p.x(), p.y());
        ASSERT_LT(polar.radius, 0.98);
        const Argb expected = hsvToArgb(wrapTurn(polar.angle) * 360, polar.radius, 1);
        expectNear(wheel.pixel(p), expected, 3);
    }

    // The orientation by itself: red at the top, hue 90 at three o'clock,
    // 180 at the bottom, 270 at nine o'clock, white in the middle.
    expectNear(wheel.pixel(400, 2), 0xFFFF0000, 3);
    expectNear(wheel.pixel(797, 400), 0xFF80FF00, 3);
    expectNear(wheel.pixel(400, 797), 0xFF00FFFF, 3);
    expectNear(wheel.pixel(2, 400), 0xFF8000FF, 3);
    expectNear(wheel.pixel(399, 399), 0xFFFFFFFF, 3);
}

TEST(Pictures, ColourCircleIsTransparentOutsideWithASoftRim) {
    const QImage wheel = load(":/assets/images/rc_colour_circle.png");
    int outside = 0;
    int rim = 0;
    for (int y = 0; y < wheel.height(); ++y) {
        for (int x = 0; x < wheel.width(); ++x) {
            const double radius = gesturePolar(wheel, x, y).radius;
            const int alpha = qAlpha(wheel.pixel(x, y));
            if (radius > 1.005) {
                ASSERT_EQ(alpha, 0) << x << ", " << y;
                ++outside;
            } else if (radius < 0.995) {
                ASSERT_EQ(alpha, 255) << x << ", " << y;
            } else if (alpha > 0 && alpha < 255) {
                ++rim;
            }
        }
    }
    // The four corners outside the disc, about 21 % of the square.
    EXPECT_GT(outside, 800 * 800 / 5);
    // An edge blended over about one pixel all the way round (2 pi 400).
    EXPECT_GT(rim, 1500);
}

}  // namespace
}  // namespace qr

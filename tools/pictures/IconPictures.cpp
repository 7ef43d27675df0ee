// The icons and the colour wheel. Icons are drawn in their logical box (the
// size the screens show them at) and scaled to a picture of twice that size,
// so they stay sharp on a 2x screen; the generator turns each into one colour
// on alpha, which the icon buttons tint.

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Pictures.hpp"
#include "ui/kit/ColourMath.hpp"

namespace qr::pictures {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
// The splash shows its round image on the dark background without a tint.
constexpr QRgb kLauncherColour = 0xFF7A6188;

// Draws in a coordinate system of `logical` units spread over the picture.
PictureRecipe icon(const char* fileName, QSizeF logical, std::function<void(QPainter&)> draw,
                   QRgb colour = kWhite) {
    const QSize pixels(qRound(logical.width() * 2), qRound(logical.height() * 2));
    return PictureRecipe{QString::fromLatin1(fileName), pixels,
                         [logical, draw = std::move(draw)](QPainter& painter, const QSize& size) {
                             painter.scale(size.width() / logical.width(),
                                           size.height() / logical.height());
                             painter.setPen(Qt::NoPen);
                             painter.setBrush(Qt::white);
                             draw(painter);
                         },
                         colour};
}

QPen roundPen(qreal width) {
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A point of a circle, the angle in degrees clockwise from three o'clock
// (screen coordinates, y down).
QPointF onCircle(QPointF centre, qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(std::cos(a), std::sin(a)) * radius;
}

// An arc from `startDegrees` sweeping `sweepDegrees` (positive clockwise)
// with an arrow head at its end, pointing the way it runs.
void circularArrow(QPainter& painter, QPointF centre, qreal radius, qreal startDegrees,
                   qreal sweepDegrees, qreal width, qreal head) {
    const qreal end = startDegrees + sweepDegrees;
    // The stroke runs a little into the head so that no seam shows between.
    const qreal overlap = qRadiansToDegrees(0.4 / radius) * (sweepDegrees > 0 ? 1 : -1);
    QPainterPath arc;
    arc.arcMoveTo(QRectF(centre - QPointF(radius, radius), QSizeF(radius * 2, radius * 2)),
                  -startDegrees);
    arc.arcTo(QRectF(centre - QPointF(radius, radius), QSizeF(radius * 2, radius * 2)),
              -startDegrees, -(sweepDegrees + overlap));
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPath(arc);
    painter.restore();

    const QPointF base = onCircle(centre, radius, end);
    const qreal a = qDegreesToRadians(end);
    const qreal direction = sweepDegrees > 0 ? 1.0 : -1.0;
    const QPointF along = QPointF(-std::sin(a), std::cos(a)) * direction;
    const QPointF outward(std::cos(a), std::sin(a));
    const QPolygonF arrow{base + outward * head, base + along * head, base - outward * head};
    painter.drawPolygon(arrow);
}

QPainterPath heart() {
    // In the favourite box of 32 x 29.36.
    QPainterPath path;
    path.moveTo(16, 28.4);
    path.cubicTo(6, 21, 0.8, 15.6, 0.8, 9);
    path.cubicTo(0.8, 4.2, 4.6, 0.8, 9, 0.8);
    path.cubicTo(12, 0.8, 14.6, 2.4, 16, 4.9);
    path.cubicTo(17.4, 2.4, 20, 0.8, 23, 0.8);
    path.cubicTo(27.4, 0.8, 31.2, 4.2, 31.2, 9);
    path.cubicTo(31.2, 15.6, 26, 21, 16, 28.4);
    path.closeSubpath();
    return path;
}

void drawHome(QPainter& painter) {
    const QPolygonF house{{12, 2.6}, {22.4, 12}, {19.2, 12}, {19.2, 21}, {14.4, 21}, {14.4, 15},
                          {9.6, 15}, {9.6, 21},  {4.8, 21},  {4.8, 12},  {1.6, 12}};
    painter.setPen(roundPen(1.2));
    painter.drawPolygon(house);
}

void drawRemote(QPainter& painter) {
    QPainterPath body;
    body.setFillRule(Qt::OddEvenFill);
    body.addRoundedRect(QRectF(6.5, 1.5, 11, 21), 3, 3);
    body.addEllipse(QPointF(12, 7), 2.6, 2.6);
    for (const qreal y : {13.0, 17.0}) {
        body.addEllipse(QPointF(9.6, y), 1.25, 1.25);
        body.addEllipse(QPointF(14.4, y), 1.25, 1.25);
    }
    painter.drawPath(body);
}

void drawConnect(QPainter& painter) {
    const QPointF centre(12, 19.5);
    painter.drawEllipse(centre, 2.1, 2.1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(roundPen(2.3));
    for (const qreal radius : {6.0, 10.5, 15.0}) {
        painter.drawArc(QRectF(centre - QPointF(radius, radius), QSizeF(radius * 2, radius * 2)),
                        45 * 16, 90 * 16);
    }
}

void drawZone(QPainter& painter) {
    for (const QPointF corner :
         {QPointF(2.5, 2.5), QPointF(13.5, 2.5), QPointF(2.5, 13.5), QPointF(13.5, 13.5)}) {
        painter.drawRoundedRect(QRectF(corner, QSizeF(8, 8)), 2, 2);
    }
}

void drawMenu(QPainter& painter) {
    // Bars of falling length, flush left: upside down (the closed rail) they
    // hang from the right, so the two states look different.
    painter.setPen(roundPen(2.2));
    painter.drawLine(QPointF(2, 4.5), QPointF(16, 4.5));
    painter.drawLine(QPointF(2, 9), QPointF(12.5, 9));
    painter.drawLine(QPointF(2, 13.5), QPointF(8.5, 13.5));
}

void drawRefresh(QPainter& painter) {
    circularArrow(painter, QPointF(17, 17), 10.5, -60, 290, 3.4, 4.6);
}

void drawSettings(QPainter& painter) {
    const QPointF centre(11, 11);
    constexpr int teeth = 8;
    QPolygonF outline;
    for (int i = 0; i < teeth; ++i) {
        const qreal middle = 360.0 * i / teeth;
        outline << onCircle(centre, 7.6, middle - 16) << onCircle(centre, 10.4, middle - 9)
                << onCircle(centre, 10.4, middle + 9) << onCircle(centre, 7.6, middle + 16);
    }
    QPainterPath gear;
    gear.setFillRule(Qt::OddEvenFill);
    gear.addPolygon(outline);
    gear.closeSubpath();
    gear.addEllipse(centre, 3.3, 3.3);
    painter.drawPath(gear);
}

void drawLauncher(QPainter& painter) {
    painter.drawEllipse(QPointF(55, 55), 55, 55);
    // A light bulb cut out of the disc.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPainterPath bulb;
    bulb.moveTo(47, 75);
    bulb.cubicTo(47, 67, 35, 62, 35, 48);
    bulb.cubicTo(35, 36.4, 44, 28, 55, 28);
    bulb.cubicTo(66, 28, 75, 36.4, 75, 48);
    bulb.cubicTo(75, 62, 63, 67, 63, 75);
    bulb.closeSubpath();
    painter.drawPath(bulb);
    painter.drawRoundedRect(QRectF(47, 78, 16, 4), 2, 2);
    painter.drawRoundedRect(QRectF(49.5, 84.5, 11, 4), 2, 2);
}

void drawFavouriteOn(QPainter& painter) {
    painter.drawPath(heart());
}

void drawFavouriteOff(QPainter& painter) {
    constexpr qreal width = 2.8;
    // Shrunk by half the pen about the box's centre, so the stroke stays in.
    const QPointF centre(16, 14.68);
    QTransform inset;
    inset.translate(centre.x(), centre.y());
    inset.scale((32 - width) / 32, (29.36 - width) / 29.36);
    inset.translate(-centre.x(), -centre.y());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(roundPen(width));
    painter.drawPath(inset.map(heart()));
}

void drawPlay(QPainter& painter) {
    painter.setPen(roundPen(2.5));
    painter.drawPolygon(QPolygonF{{3.5, 2.5}, {24, 15}, {3.5, 27.5}});
}

void drawPause(QPainter& painter) {
    painter.drawRoundedRect(QRectF(3.5, 2, 7, 28), 1.6, 1.6);
    painter.drawRoundedRect(QRectF(17.5, 2, 7, 28), 1.6, 1.6);
}

void drawReset(QPainter& painter) {
    // The refresh arrow's mirror image, winding back, round a dot.
    const QPointF centre(16.26, 19.5);
    circularArrow(painter, centre, 11.6, -120, -290, 3.4, 4.8);
    painter.drawEllipse(centre, 2.6, 2.6);
}

void drawEdit(QPainter& painter) {
    // A pencil along the diagonal, its point to the lower left.
    painter.translate(12.5, 12.5);
    painter.rotate(45);
    painter.drawRoundedRect(QRectF(-2.6, -11, 5.2, 3.2), 1, 1);
    QPainterPath shaft;
    shaft.moveTo(-2.6, -6.6);
    shaft.lineTo(2.6, -6.6);
    shaft.lineTo(2.6, 5.4);
    shaft.lineTo(0, 10.6);
    shaft.lineTo(-2.6, 5.4);
    shaft.closeSubpath();
    painter.drawPath(shaft);
}

// The wheel, pixel by pixel: the inverse of the wheel's gesture, which reads a
// position as the angle from the top, clockwise, in turns, and the distance
// from the centre as a fraction of half the smaller side. Saturation grows
// with the distance; the rim is anti-aliased over one pixel.
void drawColourCircle(QPainter& painter, const QSize& size) {
    QImage wheel(size, QImage::Format_ARGB32);
    const double centreX = size.width() / 2.0;
    const double centreY = size.height() / 2.0;
    const double radius = std::min(size.width(), size.height()) / 2.0;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(wheel.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const double dx = x + 0.5 - centreX;
            const double dy = centreY - (y + 0.5);
            const double distance = std::hypot(dx, dy);
            const double angle = std::atan2(dx, dy) / (2 * std::numbers::pi);
            const double coverage = std::clamp(radius - distance + 0.5, 0.0, 1.0);
            const Argb colour = colourWheelColourAt(angle, distance / radius);
            line[x] =
                (colour & 0x00ffffffu) | (static_cast<Argb>(channelFromFraction(coverage)) << 24);
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, wheel);
}

}  // namespace

std::vector<PictureRecipe> iconPictures() {
    std::vector<PictureRecipe> pictures{
        // The rail's entries: a 24-pixel icon beside a 16-pixel label.
        icon("ic_home.png", {24, 24}, drawHome),
        icon("ic_remote.png", {24, 24}, drawRemote),
        icon("ic_connect.png", {24, 24}, drawConnect),
        icon("ic_zone.png", {24, 24}, drawZone),
        icon("ic_menu.png", {18, 18}, drawMenu),
        icon("ic_refresh.png", {34, 34}, drawRefresh),
        icon("ic_settings.png", {22, 22}, drawSettings),
        icon("ic_launcher_round.png", {110, 110}, drawLauncher, kLauncherColour),
        // The scene panel's boxes; the zone card shows the same pictures at 25.
        icon("ic_favorite_on.png", {32, 29.36}, drawFavouriteOn),
        icon("ic_favorite_off.png", {32, 29.36}, drawFavouriteOff),
        icon("ic_play.png", {26, 30}, drawPlay),
        icon("ic_pause.png", {28, 32}, drawPause),
        icon("ic_reset.png", {32.52, 36}, drawReset),
        icon("ic_edit.png", {25, 25}, drawEdit),
    };
    // The wheel box is at most 400 across.
    pictures.push_back(
        PictureRecipe{QStringLiteral("rc_colour_circle.png"), QSize(800, 800), drawColourCircle});
    return pictures;
}

}  // namespace qr::pictures

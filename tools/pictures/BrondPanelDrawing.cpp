#include "BrondPanelDrawing.hpp"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSize>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "ui/brond/PanelLayouts.hpp"

namespace qr::pictures {

namespace {

using brond::Face;
using brond::Key;
using brond::Lamp;
using brond::PanelPictureFit;
using brond::PictureLook;

// Legends are strokes: the generator has no fonts, and strokes scale cleanly.
// Each is drawn around a centre point in units of `s` pixels. Every legend on
// a key leaves the key's centre bare, so the face colour shows there.

QColor argb(std::uint32_t colour) {
    return QColor::fromRgba(colour);
}

QRectF toQt(const brond::Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

QPointF centreOf(const brond::Rect& rect) {
    return {rect.centreX(), rect.centreY()};
}

QPen legendPen(const PictureLook& look, qreal width) {
    return QPen(argb(look.legend), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void strokeLegend(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawPath(path);
    painter.restore();
}

// A point at `degrees` counter-clockwise from three o'clock, as on a clock
// face seen on screen.
QPointF atAngle(QPointF centre, qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(std::cos(a), -std::sin(a)) * radius;
}

QRectF circleBox(QPointF centre, qreal radius) {
    return {centre.x() - radius, centre.y() - radius, radius * 2, radius * 2};
}

// Digit strokes in a box one unit wide and tall, drawn stretched over a box
// about 0.62 times as wide as it is tall.
QPainterPath unitDigit(int digit) {
    QPainterPath p;
    switch (digit) {
        case 1:
            p.moveTo(0.2, 0.24);
            p.lineTo(0.6, 0.0);
            p.lineTo(0.6, 1.0);
            break;
        case 2:
            p.moveTo(0.06, 0.24);
            p.cubicTo(0.12, -0.06, 0.9, -0.08, 0.9, 0.28);
            p.cubicTo(0.9, 0.52, 0.42, 0.68, 0.06, 1.0);
            p.lineTo(0.94, 1.0);
            break;
        case 3:
            p.moveTo(0.08, 0.1);
            p.cubicTo(0.3, -0.04, 0.9, -0.04, 0.88, 0.24);
            p.cubicTo(0.86, 0.44, 0.62, 0.47, 0.38, 0.47);
            p.cubicTo(0.72, 0.47, 0.96, 0.58, 0.94, 0.76);
            p.cubicTo(0.92, 1.04, 0.28, 1.06, 0.04, 0.88);
            break;
        case 4:
            p.moveTo(0.7, 1.0);
            p.lineTo(0.7, 0.0);
            p.lineTo(0.04, 0.68);
            p.lineTo(0.96, 0.68);
            break;
        case 5:
            p.moveTo(0.88, 0.0);
            p.lineTo(0.2, 0.0);
            p.lineTo(0.12, 0.46);
            p.cubicTo(0.42, 0.32, 0.96, 0.38, 0.94, 0.7);
            p.cubicTo(0.92, 1.04, 0.3, 1.06, 0.06, 0.88);
            break;
        case 6:
            p.moveTo(0.82, 0.04);
            p.cubicTo(0.42, -0.04, 0.08, 0.22, 0.08, 0.68);
            p.addEllipse(QRectF(0.08, 0.36, 0.84, 0.64));
            break;
        case 7:
            p.moveTo(0.06, 0.0);
            p.lineTo(0.94, 0.0);
            p.lineTo(0.36, 1.0);
            break;
        case 8:
            p.addEllipse(QRectF(0.14, 0.0, 0.72, 0.46));
            p.addEllipse(QRectF(0.06, 0.46, 0.88, 0.54));
            break;
        case 9:
            p.addEllipse(QRectF(0.08, 0.0, 0.84, 0.64));
            p.moveTo(0.92, 0.32);
            p.cubicTo(0.92, 0.78, 0.58, 1.04, 0.18, 0.96);
            break;
        default:
            p.addEllipse(QRectF(0.06, 0.0, 0.88, 1.0));
            break;
    }
    return p;
}

// A digit `height` tall centred on `centre`.
void digit(QPainter& painter, int value, QPointF centre, qreal height, const QPen& pen) {
    const qreal width = height * 0.62;
    QTransform toBox;
    toBox.translate(centre.x() - width / 2, centre.y() - height / 2);
    toBox.scale(width, height);
    strokeLegend(painter, toBox.map(unitDigit(value)), pen);
}

// The standby mark: a ring open at the top with a bar dropping into it; the
// bar stops short of the centre.
void powerMark(QPainter& painter, QPointF c, qreal s, const QPen& pen) {
    QPainterPath p;
    p.arcMoveTo(circleBox(c, s), 118);
    p.arcTo(circleBox(c, s), 118, 304);
    p.moveTo(c + QPointF(0, -s * 1.25));
    p.lineTo(c + QPointF(0, -s * 0.45));
    strokeLegend(painter, p, pen);
}

// An arrow head pointing left (dx -1), right (1), up (dy -1) or down (1); its
// point lies s / 2 from the centre and its arms meet round the centre.
void chevron(QPainter& painter, QPointF c, qreal s, int dx, int dy, const QPen& pen) {
    const QPointF along(dx, dy);
    const QPointF across(dy, dx);
    QPainterPath p;
    p.moveTo(c - along * (s / 2) + across * s);
    p.lineTo(c + along * (s / 2));
    p.lineTo(c - along * (s / 2) - across * s);
    strokeLegend(painter, p, pen);
}

// An arc from `startDegrees` running `sweepDegrees` counter-clockwise, with a
// filled head at its end.
void arcArrow(QPainter& painter, QPointF c, qreal radius, qreal startDegrees, qreal sweepDegrees,
              const QPen& pen) {
    QPainterPath arc;
    arc.arcMoveTo(circleBox(c, radius), startDegrees);
    arc.arcTo(circleBox(c, radius), startDegrees, sweepDegrees);
    strokeLegend(painter, arc, pen);

    const qreal end = startDegrees + sweepDegrees;
    const qreal head = pen.widthF() * 1.3;
    const qreal a = qDegreesToRadians(end);
    const qreal turn = sweepDegrees > 0 ? 1.0 : -1.0;
    const QPointF tip = atAngle(c, radius, end) + QPointF(-std::sin(a), -std::cos(a)) * turn * head;
    const QPolygonF arrow{atAngle(c, radius + head, end), tip, atAngle(c, radius - head, end)};
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawPolygon(arrow);
    painter.restore();
}

// Dimmer: a sun, a ring with eight rays.
void sunMark(QPainter& painter, QPointF c, qreal s, const QPen& pen) {
    QPainterPath p;
    p.addEllipse(circleBox(c, s * 0.55));
    for (int ray = 0; ray < 8; ++ray) {
        const qreal degrees = ray * 45.0;
        p.moveTo(atAngle(c, s * 0.95, degrees));
        p.lineTo(atAngle(c, s * 1.35, degrees));
    }
    strokeLegend(painter, p, pen);
}

// Colour: a drop, its round end below.
void dropMark(QPainter& painter, QPointF c, qreal s, const QPen& pen) {
    QPainterPath p;
    const QPointF round = c + QPointF(0, s * 0.3);
    const qreal r = s * 0.75;
    p.moveTo(c + QPointF(0, -s * 1.25));
    p.lineTo(atAngle(round, r, 150));
    p.arcTo(circleBox(round, r), 150, 240);
    p.closeSubpath();
    strokeLegend(painter, p, pen);
}

// Speed: two outlined triangles, fast forward, apart round the centre.
void fastForwardMark(QPainter& painter, QPointF c, qreal s, const QPen& pen) {
    QPainterPath p;
    for (const qreal left : {-s * 1.45, s * 0.45}) {
        p.moveTo(c + QPointF(left, -s * 0.75));
        p.lineTo(c + QPointF(left + s, 0));
        p.lineTo(c + QPointF(left, s * 0.75));
        p.closeSubpath();
    }
    strokeLegend(painter, p, pen);
}

// Scene: four tiles round the centre.
void tilesMark(QPainter& painter, QPointF c, qreal s, const QPen& pen) {
    QPainterPath p;
    const qreal tile = s * 0.75;
    const qreal gap = s * 0.25;
    for (const qreal x : {-gap - tile, gap}) {
        for (const qreal y : {-gap - tile, gap}) {
            p.addRoundedRect(QRectF(c.x() + x, c.y() + y, tile, tile), tile * 0.2, tile * 0.2);
        }
    }
    strokeLegend(painter, p, pen);
}

void crossMark(QPainter& painter, QPointF c, qreal s, const QPen& pen) {
    QPainterPath p;
    p.moveTo(c + QPointF(-s, -s));
    p.lineTo(c + QPointF(s, s));
    p.moveTo(c + QPointF(s, -s));
    p.lineTo(c + QPointF(-s, s));
    strokeLegend(painter, p, pen);
}

void tickMark(QPainter& painter, QPointF c, qreal s, const QPen& pen) {
    QPainterPath p;
    p.moveTo(c + QPointF(-s, 0));
    p.lineTo(c + QPointF(-s * 0.3, s * 0.7));
    p.lineTo(c + QPointF(s * 1.1, -s * 0.75));
    strokeLegend(painter, p, pen);
}

void plusMark(QPainter& painter, QPointF c, qreal s, bool plus, const QPen& pen) {
    QPainterPath p;
    p.moveTo(c + QPointF(-s, 0));
    p.lineTo(c + QPointF(s, 0));
    if (plus) {
        p.moveTo(c + QPointF(0, -s));
        p.lineTo(c + QPointF(0, s));
    }
    strokeLegend(painter, p, pen);
}

// The front: the body with rounded corners and a raised band along its edge.
void drawBody(QPainter& painter, const PanelPictureFit& fit, const PictureLook& look) {
    const QRectF outer(fit.x0, fit.y0, fit.w, fit.h);
    const qreal radius = fit.w * 0.075;
    const qreal band = fit.w * 0.012;
    QPainterPath body;
    body.addRoundedRect(outer, radius, radius);
    painter.fillPath(body, argb(look.rim));

    const QRectF inner = outer.adjusted(band, band, -band, -band);
    QPainterPath front;
    front.addRoundedRect(inner, radius - band, radius - band);
    painter.fillPath(front, argb(look.body));

    // Light from above: the top of the band catches it, the bottom is shaded.
    QLinearGradient shade(outer.topLeft(), outer.bottomLeft());
    shade.setColorAt(0, QColor(255, 255, 255, 36));
    shade.setColorAt(0.5, QColor(255, 255, 255, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 60));
    painter.fillPath(body.subtracted(front), shade);
}

// The face's outline, shrunk by `inset` on every side (a ring's hole grows).
QPainterPath facePath(const Key& key, const PanelPictureFit& fit, qreal inset) {
    const QRectF full = toQt(brond::faceBounds(key, fit));
    const QRectF r = full.adjusted(inset, inset, -inset, -inset);
    const qreal side = std::min(full.width(), full.height());
    QPainterPath path;
    switch (key.face.shape) {
        case Face::Shape::roundedSquare: {
            const qreal radius = std::max<qreal>(side * 0.16 - inset, 0);
            path.addRoundedRect(r, radius, radius);
            break;
        }
        case Face::Shape::pill: {
            const qreal radius = std::min(r.width(), r.height()) / 2;
            path.addRoundedRect(r, radius, radius);
            break;
        }
        case Face::Shape::circle:
            path.addEllipse(r);
            break;
        case Face::Shape::ring:
            path.addEllipse(r);
            path.addEllipse(circleBox(full.center(), side / 2 * key.face.hole + inset));
            break;
    }
    return path;
}

// A key face in the key colour, with a bevel along its edge that is light
// at the top and fades out towards the bottom. The middle stays flat.
void drawFace(QPainter& painter, const Key& key, const PanelPictureFit& fit,
              const PictureLook& look) {
    painter.fillPath(facePath(key, fit, 0), argb(look.key));
    const qreal bevel = std::max<qreal>(fit.h * 0.003, 1.5);
    const QRectF bounds = toQt(brond::faceBounds(key, fit));
    QLinearGradient light(bounds.topLeft(), bounds.bottomLeft());
    light.setColorAt(0, argb(look.bevel));
    light.setColorAt(1, argb(look.key));
    painter.strokePath(facePath(key, fit, bevel / 2), QPen(QBrush(light), bevel));
}

// An unlit lamp's window, a little inside the lamp so that a lit lamp covers
// it whole.
void drawSocket(QPainter& painter, const Lamp& lamp, const PanelPictureFit& fit,
                const PictureLook& look) {
    brond::Rect box = lamp.area.place(fit);
    if (lamp.shape == brond::Shape::circle) {
        box = brond::circleBounds(box);
    }
    const QRectF full = toQt(box);
    const QRectF window =
        QRectF(full.center() - QPointF(full.width(), full.height()) * 0.4, full.size() * 0.8);
    QPainterPath path;
    if (lamp.shape == brond::Shape::circle) {
        path.addEllipse(window);
    } else {
        const qreal radius = std::min(window.width(), window.height()) / 2;
        path.addRoundedRect(window, radius, radius);
    }
    painter.fillPath(path, argb(look.socket));
}

void drawSockets(QPainter& painter, std::span<const Lamp> lamps, const PanelPictureFit& fit,
                 const PictureLook& look) {
    for (const Lamp& lamp : lamps) {
        drawSocket(painter, lamp, fit, look);
    }
}

void drawFaces(QPainter& painter, std::span<const Key> keys, const PanelPictureFit& fit,
               const PictureLook& look) {
    for (const Key& key : keys) {
        drawFace(painter, key, fit, look);
    }
}

// A groove across the front.
void groove(QPainter& painter, QPointF from, QPointF to, const PanelPictureFit& fit,
            const PictureLook& look) {
    const qreal width = fit.h * 0.0015;
    painter.setPen(QPen(QColor(0, 0, 0, 110), width));
    painter.drawLine(from, to);
    painter.setPen(QPen(argb(look.rim), width));
    painter.drawLine(from + QPointF(0, width), to + QPointF(0, width));
    painter.setPen(Qt::NoPen);
}

// The names are the drawing's own constants: a name the layout lacks is a
// mistake in this file, and the picture build stops on it.
const Key& keyNamed(std::span<const Key> keys, std::string_view name) {
    const Key* key = brond::findKey(keys, name);
    if (key == nullptr) {
        throw std::logic_error("The panel layout has no key named " + std::string(name));
    }
    return *key;
}

QPointF faceCentre(const Key& key, const PanelPictureFit& fit) {
    return centreOf(brond::faceBounds(key, fit));
}

// Fits the picture into `size` and draws its body; the rest is drawn on it.
PanelPictureFit startFront(QPainter& painter, const QSize& size, const PictureLook& look) {
    const PanelPictureFit fit = brond::fitPanelPicture(size.width(), size.height());
    painter.setPen(Qt::NoPen);
    drawBody(painter, fit, look);
    return fit;
}

}  // namespace

void drawBrond1Panel(QPainter& painter, const QSize& size) {
    namespace b1 = brond::brond1;
    const PictureLook& look = b1::look;
    const PanelPictureFit fit = startFront(painter, size, look);
    const qreal h = fit.h;
    const auto at = [&fit](double fx, double fy) {
        return QPointF(fit.x0 + fx * fit.w, fit.y0 + fy * fit.h);
    };

    // Four slotted screws, as the old front had.
    for (const QPointF screw : {at(0.07, 0.05), at(0.93, 0.05), at(0.07, 0.95), at(0.93, 0.95)}) {
        const qreal r = fit.w * 0.016;
        painter.setBrush(argb(look.key));
        painter.drawEllipse(screw, r, r);
        painter.setPen(QPen(argb(look.socket), r * 0.3));
        painter.drawLine(atAngle(screw, r * 0.7, 35), atAngle(screw, r * 0.7, 215));
        painter.setPen(Qt::NoPen);
    }
    groove(painter, at(0.12, 0.585), at(0.88, 0.585), fit, look);
    groove(painter, at(0.12, 0.8), at(0.88, 0.8), fit, look);

    drawFaces(painter, b1::keys, fit, look);
    drawSockets(painter, b1::lamps, fit, look);

    const QPen pen = legendPen(look, h * 0.0055);
    const QPen small = legendPen(look, h * 0.0032);
    // Scene numbers on the front, beside the outer side of each key.
    for (int slot = 0; slot < 8; ++slot) {
        const brond::Rect key = b1::sceneKeyArea(slot).place(fit);
        const qreal x = slot < 4 ? key.x - fit.w * 0.045 : key.right() + fit.w * 0.045;
        digit(painter, slot + 1, QPointF(x, key.centreY()), h * 0.034, pen);
    }
    // Page numbers above the page lamps; the modes' signs above theirs.
    for (int page = 0; page < 5; ++page) {
        const brond::Rect lamp = b1::pageLeds[static_cast<std::size_t>(page)].area.place(fit);
        digit(painter, page + 1, QPointF(lamp.centreX(), lamp.y - h * 0.018), h * 0.016, small);
    }
    const auto modeSign = [&](int mode) {
        const brond::Rect lamp = b1::modeLeds[static_cast<std::size_t>(mode)].area.place(fit);
        return QPointF(lamp.centreX(), lamp.y - h * 0.018);
    };
    sunMark(painter, modeSign(0), h * 0.0065, small);
    fastForwardMark(painter, modeSign(1), h * 0.0065, small);
    dropMark(painter, modeSign(2), h * 0.0065, small);

    chevron(painter, faceCentre(keyNamed(b1::keys, "pageDown"), fit), h * 0.016, -1, 0, pen);
    chevron(painter, faceCentre(keyNamed(b1::keys, "pageUp"), fit), h * 0.016, 1, 0, pen);
    arcArrow(painter, faceCentre(keyNamed(b1::keys, "select"), fit), h * 0.016, 110, 290, pen);

    // Dim at the strip's start, bright at its end.
    const brond::Rect strip = b1::dimmerStrip.area.place(fit);
    sunMark(painter, QPointF(strip.x - fit.w * 0.06, strip.centreY()), h * 0.007, small);
    sunMark(painter, QPointF(strip.right() + fit.w * 0.06, strip.centreY()), h * 0.011, small);
}

void drawBrond3Panel(QPainter& painter, const QSize& size) {
    namespace b3 = brond::brond3;
    const PictureLook& look = b3::look;
    const PanelPictureFit fit = startFront(painter, size, look);
    const qreal h = fit.h;

    // The display's glass, framed on three sides: the cancel and ok keys sit
    // right under it.
    const QRectF display = toQt(b3::displayBackground.place(fit));
    const qreal frame = fit.w * 0.012;
    QPainterPath glass;
    glass.addRoundedRect(display.adjusted(-frame, -frame, frame, 0), frame, frame);
    painter.fillPath(glass, argb(look.rim));
    painter.fillRect(display, argb(look.glass));

    // Ticks round the wheel, between the quarters.
    const Key& wheel = keyNamed(b3::keys, "sliderWheel");
    const brond::Rect ring = brond::faceBounds(wheel, fit);
    const QPen tickPen = legendPen(look, h * 0.003);
    painter.setPen(tickPen);
    for (int tick = 0; tick < 12; ++tick) {
        const qreal degrees = 15 + tick * 30.0;
        painter.drawLine(atAngle(centreOf(ring), ring.width / 2 + h * 0.008, degrees),
                         atAngle(centreOf(ring), ring.width / 2 + h * 0.016, degrees));
    }
    painter.setPen(Qt::NoPen);

    drawFaces(painter, b3::keys, fit, look);
    drawSockets(painter, b3::lamps, fit, look);

    const QPen pen = legendPen(look, h * 0.0055);
    const auto centre = [&](std::string_view name) {
        return faceCentre(keyNamed(b3::keys, name), fit);
    };
    powerMark(painter, centre("onOff"), h * 0.018, pen);
    chevron(painter, centre("left"), h * 0.018, -1, 0, pen);
    chevron(painter, centre("right"), h * 0.018, 1, 0, pen);
    sunMark(painter, centre("dimmerConf"), h * 0.014, pen);
    tilesMark(painter, centre("scene"), h * 0.014, pen);
    dropMark(painter, centre("colorConf"), h * 0.014, pen);
    fastForwardMark(painter, centre("speed"), h * 0.013, pen);

    // The cancel and ok keys are too slim for a sign: theirs are on the front.
    const QPen small = legendPen(look, h * 0.004);
    for (const std::string_view name : {"cancel", "ok"}) {
        const brond::Rect face = brond::faceBounds(keyNamed(b3::keys, name), fit);
        const QPointF sign(face.centreX(), face.bottom() + h * 0.022);
        if (name == "cancel") {
            crossMark(painter, sign, h * 0.008, small);
        } else {
            tickMark(painter, sign, h * 0.009, small);
        }
    }
    // Undo above the centre lamp.
    const brond::Rect undo = brond::faceBounds(keyNamed(b3::keys, "undo"), fit);
    arcArrow(painter, QPointF(undo.centreX(), undo.y + undo.height * 0.3), h * 0.0085, 20, 200,
             legendPen(look, h * 0.0035));
}

void drawBrond5Panel(QPainter& painter, const QSize& size) {
    namespace b5 = brond::brond5;
    const PictureLook& look = b5::look;
    const PanelPictureFit fit = startFront(painter, size, look);
    const qreal h = fit.h;

    drawFaces(painter, b5::keys, fit, look);

    // The hue ring in the colours its positions send: the value starts 30
    // degrees below three o'clock and grows counter-clockwise through six
    // equal steps, red, yellow, green, cyan, blue, magenta.
    const Key& hueRing = keyNamed(b5::keys, "hueRing");
    const brond::Rect ring = brond::faceBounds(hueRing, fit);
    QConicalGradient hues(centreOf(ring), -30);
    const QRgb steps[] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF,
                          0xFF0000FF, 0xFFFF00FF, 0xFFFF0000};
    for (int step = 0; step < 7; ++step) {
        hues.setColorAt(step / 6.0, argb(steps[step]));
    }
    painter.fillPath(facePath(hueRing, fit, 0), hues);
    const qreal edge = h * 0.004;
    painter.strokePath(facePath(hueRing, fit, edge / 2), QPen(QColor(0, 0, 0, 90), edge));

    drawSockets(painter, b5::lamps, fit, look);

    const QPen pen = legendPen(look, h * 0.005);
    for (int slot = 0; slot < 6; ++slot) {
        const brond::Rect face =
            brond::faceBounds(b5::sceneKeys[static_cast<std::size_t>(slot)], fit);
        digit(painter, slot + 1, QPointF(face.centreX(), face.y + face.height * 0.27), h * 0.024,
              pen);
    }
    powerMark(painter, faceCentre(b5::topKey, fit), h * 0.018, pen);
    // Plus or minus above the middle, the dimmer's sun or the saturation's
    // drop below it.
    for (const Key* key : {&b5::dimMinusKey, &b5::dimPlusKey, &b5::satMinusKey, &b5::satPlusKey}) {
        const brond::Rect face = brond::faceBounds(*key, fit);
        const bool plus = key->name == "dimPlus" || key->name == "satPlus";
        plusMark(painter, QPointF(face.centreX(), face.y + face.height * 0.27), h * 0.016, plus,
                 pen);
        const QPointF below(face.centreX(), face.y + face.height * 0.72);
        if (key->name.starts_with("dim")) {
            sunMark(painter, below, h * 0.011, legendPen(look, h * 0.0035));
        } else {
            dropMark(painter, below, h * 0.011, legendPen(look, h * 0.0035));
        }
    }
    // A rim round the colour dot the panel paints in the middle of the
    // centre key.
    const brond::Rect dot = brond::circleBounds(b5::colourDot.place(fit));
    const qreal rim = h * 0.003;
    painter.setPen(QPen(argb(look.socket), rim));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centreOf(dot), dot.width / 2 + rim, dot.width / 2 + rim);
    painter.setPen(Qt::NoPen);
}

}  // namespace qr::pictures

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/brond/PanelFit.hpp"

// Where the keys, lamps and display of the three Brond controller pictures
// are. The panels lay their touch areas and lamps out from these tables and
// the picture generator draws the keys from them, so a drawn key always lies
// under its touch area. Every place is measured on the picture: w and h are the
// picture's drawn width and height, (x0, y0) its top-left corner.
namespace qr::brond {

// A length on a picture: a part of its width plus a part of its height. The
// layouts give each value as a fraction of one of the two ("0.13 w",
// "0.092 h"); places derived from them (rows spread evenly, corner insets)
// are sums of both.
struct Length {
    double ofWidth = 0;
    double ofHeight = 0;

    constexpr double in(const PanelPictureFit& fit) const {
        return ofWidth * fit.w + ofHeight * fit.h;
    }

    friend constexpr Length operator+(Length a, Length b) {
        return {a.ofWidth + b.ofWidth, a.ofHeight + b.ofHeight};
    }
    friend constexpr Length operator-(Length a, Length b) {
        return {a.ofWidth - b.ofWidth, a.ofHeight - b.ofHeight};
    }
    friend constexpr Length operator*(Length a, double k) {
        return {a.ofWidth * k, a.ofHeight * k};
    }
    friend constexpr Length operator/(Length a, double k) {
        return {a.ofWidth / k, a.ofHeight / k};
    }
};

// "0.13 w" and "0.092 h".
constexpr Length ofW(double fraction) {
    return {fraction, 0};
}
constexpr Length ofH(double fraction) {
    return {0, fraction};
}

// A rectangle in pixels: of the panel, or of the picture itself.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double right() const { return x + width; }
    constexpr double bottom() const { return y + height; }
    constexpr double centreX() const { return x + width / 2; }
    constexpr double centreY() const { return y + height / 2; }
    constexpr bool contains(double px, double py) const {
        return px >= x && px < right() && py >= y && py < bottom();
    }
};

// An element's box: left and top from the picture's top-left corner.
struct Area {
    Length left;
    Length top;
    Length width;
    Length height;

    constexpr Rect place(const PanelPictureFit& fit) const {
        return {fit.x0 + left.in(fit), fit.y0 + top.in(fit), width.in(fit), height.in(fit)};
    }
};

// The shape of a touch area or lamp inside its box. A circle is the largest
// one the box holds, centred in it (so a box of 0.022 w x 0.01 h holds a
// circle 0.01 h across).
enum class Shape { rectangle, roundedRectangle, circle };

constexpr Rect circleBounds(const Rect& box) {
    const double diameter = std::min(box.width, box.height);
    return {box.centreX() - diameter / 2, box.centreY() - diameter / 2, diameter, diameter};
}

// Corner radius of every `LedIndicator`, in logical pixels.
inline constexpr double ledIndicatorCornerRadius = 5;
// The lamp colour of all Brond panels.
inline constexpr std::uint32_t lampColour = 0xFF006EFF;

// Items of one size spread evenly along a row or a column: the room they
// leave is shared out in equal gaps before the first item, between each two
// and after the last.
struct EvenLine {
    enum class Direction { row, column };

    Direction direction = Direction::row;
    Length left;
    Length top;
    Length length;
    int count = 0;
    Length itemWidth;
    Length itemHeight;

    constexpr Area item(int index) const {
        const bool row = direction == Direction::row;
        const Length itemLength = row ? itemWidth : itemHeight;
        const Length gap = (length - itemLength * count) / (count + 1);
        const Length offset = gap * (index + 1) + itemLength * index;
        if (row) {
            return {left + offset, top, itemWidth, itemHeight};
        }
        return {left, top + offset, itemWidth, itemHeight};
    }
};

// A box of the given size centred in another.
constexpr Area centredIn(const Area& box, Length width, Length height) {
    return {box.left + (box.width - width) / 2, box.top + (box.height - height) / 2, width, height};
}

enum class KeyKind {
    button,  // pressed or tapped
    slider,  // the pointer's position along it gives a value
    wheel,   // the pointer's angle around its centre gives a value
};

// How the pictures draw a key: a face centred on the touch area, `width` and
// `height` parts of the area's size. A round face is the largest circle that
// size holds; a ring is round with a hole of `hole` of its diameter.
struct Face {
    enum class Shape { roundedSquare, pill, circle, ring };

    Shape shape = Shape::roundedSquare;
    double width = 1;
    double height = 1;
    double hole = 0;
};

// The button code of a key that sends none of its own (the Brond 1 keys send
// the Brond1SceneButton and Brond1OtherButton values their names give).
inline constexpr int noCode = -1;

struct Key {
    // The button the key sends, as the protocol names it (a Brond1SceneButton,
    // Brond1OtherButton, Brond3Button or Brond5Button value), or the panel's
    // name for a control without one.
    std::string_view name;
    int code = noCode;
    KeyKind kind = KeyKind::button;
    Area area;
    Shape shape = Shape::rectangle;
    // Logical pixels; roundedRectangle only.
    double cornerRadius = 0;
    Face face;
};

// The bounds of a key's drawn face on a placed picture (a square for round
// faces).
constexpr Rect faceBounds(const Key& key, const PanelPictureFit& fit) {
    const Rect area = key.area.place(fit);
    const Rect face{area.centreX() - area.width * key.face.width / 2,
                    area.centreY() - area.height * key.face.height / 2, area.width * key.face.width,
                    area.height * key.face.height};
    const bool round = key.face.shape == Face::Shape::circle || key.face.shape == Face::Shape::ring;
    return round ? circleBounds(face) : face;
}

struct Lamp {
    Area area;
    Shape shape = Shape::roundedRectangle;
    // Logical pixels; roundedRectangle only.
    double cornerRadius = ledIndicatorCornerRadius;
    // ARGB, while lit.
    std::uint32_t colour = lampColour;
};

// The colours a picture is drawn in (ARGB).
struct PictureLook {
    std::uint32_t body;    // the controller's front
    std::uint32_t rim;     // the band along its edge
    std::uint32_t key;     // every key face
    std::uint32_t bevel;   // the light edge of a key face
    std::uint32_t legend;  // symbols on keys and on the front
    std::uint32_t socket;  // an unlit lamp's window
    std::uint32_t glass;   // under the display
};

template <typename T, std::size_t... N>
constexpr std::array<T, (N + ...)> joined(const std::array<T, N>&... parts) {
    std::array<T, (N + ...)> out{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)),
      at += N),
     ...);
    return out;
}

// The array of make(0) ... make(N - 1).
template <std::size_t N, typename Make>
constexpr auto indexed(Make make) {
    std::array<decltype(make(0)), N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = make(static_cast<int>(i));
    }
    return out;
}

// The key of that name, or none.
constexpr const Key* findKey(std::span<const Key> keys, std::string_view name) {
    for (const Key& key : keys) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

constexpr Key buttonKey(std::string_view name, int code, Area area, Face face) {
    return {name, code, KeyKind::button, area, Shape::rectangle, 0, face};
}

// The Brond 1 family (brond1A, brond1B, brond1C).
namespace brond1 {

inline constexpr std::string_view picture = "assets/images/brond_vint.png";

inline constexpr PictureLook look{
    .body = 0xFF2B2723,
    .rim = 0xFF4D463F,
    .key = 0xFF514840,
    .bevel = 0xFF74695D,
    .legend = 0xFFE9DDC7,
    .socket = 0xFF110F0D,
    .glass = 0xFF000000,
};

// The level lamp of the middle (500).
inline constexpr std::uint32_t middleLevelLampColour = 0xFFA4C34C;

// The lamps of the page, mode and level rows and of the blackout key, each
// centred in a box as wide as itself.
inline constexpr Length lampWidth = ofH(0.006);
inline constexpr Length lampHeight = ofH(0.016);
inline constexpr Length lampBoxHeight = ofH(0.02);

inline constexpr Length sceneKeySize = ofH(0.092);
inline constexpr Length sceneLampWidth = ofH(0.028);
inline constexpr Length sceneLampHeight = ofH(0.006);

// `Brond1PanelState::dimmerStripLength`: the width the dimmer scale and the
// level bar span.
inline constexpr Length dimmerStripLength = ofW(0.635);
// Logical pixels.
inline constexpr double dimmerStripCornerRadius = 40;

inline constexpr Area blackoutKeyArea{ofW(0.435), ofH(0.017), ofW(0.13), ofH(0.1)};

// The scene keys stand in two columns of four rows, each row a key with its
// lamp on the inner side: key then lamp on the left, lamp then key on the right.
inline constexpr EvenLine sceneRows1To4{
    EvenLine::Direction::column,   ofW(0.185),  ofH(0.1035), ofW(0.6), 4,
    sceneKeySize + sceneLampWidth, sceneKeySize};
inline constexpr EvenLine sceneRows5To8{
    EvenLine::Direction::column,   ofW(0.65),   ofH(0.1035), ofW(0.6), 4,
    sceneLampWidth + sceneKeySize, sceneKeySize};

// Scene key n is slot n - 1.
constexpr Area sceneKeyArea(int slot) {
    if (slot < 4) {
        const Area row = sceneRows1To4.item(slot);
        return {row.left, row.top, sceneKeySize, sceneKeySize};
    }
    const Area row = sceneRows5To8.item(slot - 4);
    return {row.left + sceneLampWidth, row.top, sceneKeySize, sceneKeySize};
}

constexpr Area sceneLampArea(int slot) {
    const Length top = (sceneKeySize - sceneLampHeight) / 2;
    if (slot < 4) {
        const Area row = sceneRows1To4.item(slot);
        return {row.left + sceneKeySize, row.top + top, sceneLampWidth, sceneLampHeight};
    }
    const Area row = sceneRows5To8.item(slot - 4);
    return {row.left, row.top + top, sceneLampWidth, sceneLampHeight};
}

inline constexpr EvenLine pageLampRow{
    EvenLine::Direction::row, ofW(0.193), ofH(0.646), ofW(0.236), 5, lampWidth, lampBoxHeight};
inline constexpr EvenLine modeLampRow{
    EvenLine::Direction::row, ofW(0.62), ofH(0.646), ofW(0.195), 3, lampWidth, lampBoxHeight};
inline constexpr EvenLine levelBar{EvenLine::Direction::row,
                                   ofW(0.182),
                                   ofH(0.824),
                                   dimmerStripLength,
                                   9,
                                   lampWidth,
                                   lampBoxHeight};

constexpr Area lampInBox(const Area& box) {
    return centredIn(box, lampWidth, lampHeight);
}

inline constexpr std::array<std::string_view, 8> sceneKeyNames{
    "sceneButton1", "sceneButton2", "sceneButton3", "sceneButton4",
    "sceneButton5", "sceneButton6", "sceneButton7", "sceneButton8"};

inline constexpr Key blackoutKey =
    buttonKey("blackout", noCode, blackoutKeyArea, {Face::Shape::roundedSquare, 0.8, 0.75});
inline constexpr std::array<Key, 8> sceneKeys = indexed<8>([](int slot) {
    return buttonKey(sceneKeyNames[static_cast<std::size_t>(slot)], noCode, sceneKeyArea(slot),
                     {Face::Shape::roundedSquare, 0.86, 0.86});
});
inline constexpr Key pageDownKey =
    buttonKey("pageDown", noCode, {ofW(0.18), ofH(0.68), ofW(0.12), ofH(0.09)},
              {Face::Shape::roundedSquare, 0.84, 0.8});
inline constexpr Key pageUpKey =
    buttonKey("pageUp", noCode, {ofW(0.32), ofH(0.68), ofW(0.12), ofH(0.09)},
              {Face::Shape::roundedSquare, 0.84, 0.8});
inline constexpr Key selectKey =
    buttonKey("select", noCode, {ofW(0.657), ofH(0.68), ofW(0.12), ofH(0.09)},
              {Face::Shape::roundedSquare, 0.84, 0.8});
inline constexpr Key dimmerStrip{"dimmerStrip",
                                 noCode,
                                 KeyKind::slider,
                                 {ofW(0.17), ofH(0.866), ofW(0.66), ofH(0.06)},
                                 Shape::roundedRectangle,
                                 dimmerStripCornerRadius,
                                 {Face::Shape::pill, 0.97, 0.7}};

inline constexpr std::array<Key, 13> keys =
    joined(std::array{blackoutKey}, sceneKeys, std::array{pageDownKey, pageUpKey, selectKey},
           std::array{dimmerStrip});

// The lamp of `Brond1PanelState::blackoutLit`.
inline constexpr Lamp blackoutLamp{centredIn(blackoutKeyArea, lampWidth, lampHeight)};
// One per `Brond1PanelLamps::sceneLeds` slot.
inline constexpr std::array<Lamp, 8> sceneLeds =
    indexed<8>([](int slot) { return Lamp{sceneLampArea(slot)}; });
// One per `Brond1PanelState::pageLeds` page 0..4.
inline constexpr std::array<Lamp, 5> pageLeds =
    indexed<5>([](int page) { return Lamp{lampInBox(pageLampRow.item(page))}; });
// `Brond1PanelState::modeLeds`: dimmer, speed, colour.
inline constexpr std::array<Lamp, 3> modeLeds =
    indexed<3>([](int mode) { return Lamp{lampInBox(modeLampRow.item(mode))}; });
// `Brond1PanelState::levelLeds`, thresholds 0, 125 ... 1000.
inline constexpr std::array<Lamp, 9> levelLeds = indexed<9>([](int level) {
    return Lamp{lampInBox(levelBar.item(level)), Shape::roundedRectangle, ledIndicatorCornerRadius,
                level == 4 ? middleLevelLampColour : lampColour};
});

inline constexpr std::array<Lamp, 26> lamps =
    joined(std::array{blackoutLamp}, sceneLeds, pageLeds, modeLeds, levelLeds);

}  // namespace brond1

// The Brond 3 (brond3).
namespace brond3 {

inline constexpr std::string_view picture = "assets/images/brond3.png";

inline constexpr PictureLook look{
    .body = 0xFF1D1F24,
    .rim = 0xFF3B3F47,
    .key = 0xFF30343C,
    .bevel = 0xFF4D535E,
    .legend = 0xFFD6DBE3,
    .socket = 0xFF0A0B0D,
    .glass = 0xFF050607,
};

// The display: two text lines round a two-digit number.
inline constexpr Area displayBackground{ofW(0.335), ofH(0.095), ofW(0.33), ofH(0.185)};
inline constexpr Area topDisplayLine{ofW(0.335), ofH(0.095), ofW(0.33), ofH(0.039)};
inline constexpr Area displayNumber{ofW(0.335), ofH(0.134), ofW(0.33), ofH(0.107)};
inline constexpr Area bottomDisplayLine{ofW(0.335), ofH(0.241), ofW(0.33), ofH(0.039)};
inline constexpr Length displayLineFontSize = ofH(0.023);
inline constexpr Length displayNumberFontSize = ofH(0.06);

inline constexpr Key onOffKey = buttonKey(
    "onOff", 1, {ofW(0.435), ofH(0.0001), ofW(0.13), ofH(0.1)}, {Face::Shape::pill, 0.8, 0.6});
inline constexpr Key leftKey = buttonKey("left", 7, {ofW(0.145), ofH(0.135), ofW(0.13), ofH(0.1)},
                                         {Face::Shape::circle, 0.85, 0.85});
inline constexpr Key rightKey = buttonKey("right", 2, {ofW(0.72), ofH(0.135), ofW(0.13), ofH(0.1)},
                                          {Face::Shape::circle, 0.85, 0.85});
// Below the display, which covers the top of their areas.
inline constexpr Key cancelKey = buttonKey(
    "cancel", 6, {ofW(0.33), ofH(0.255), ofW(0.17), ofH(0.08)}, {Face::Shape::pill, 0.8, 0.3});
inline constexpr Key okKey =
    buttonKey("ok", 0, {ofW(0.5), ofH(0.255), ofW(0.17), ofH(0.08)}, {Face::Shape::pill, 0.8, 0.3});
inline constexpr Key dimmerConfKey =
    buttonKey("dimmerConf", 8, {ofW(0.09), ofH(0.415), ofW(0.14), ofH(0.1)},
              {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key sceneKey = buttonKey("scene", 3, {ofW(0.77), ofH(0.415), ofW(0.14), ofH(0.1)},
                                          {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key colorConfKey =
    buttonKey("colorConf", 9, {ofW(0.09), ofH(0.855), ofW(0.14), ofH(0.1)},
              {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key speedKey = buttonKey("speed", 4, {ofW(0.77), ofH(0.855), ofW(0.14), ofH(0.1)},
                                          {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key wheel{"sliderWheel",
                           10,
                           KeyKind::wheel,
                           {ofW(0.19), ofH(0.465), ofW(0.62), ofH(0.44)},
                           Shape::circle,
                           0,
                           {Face::Shape::ring, 1, 1, 0.56}};
// In the wheel's middle; above it.
inline constexpr Key undoKey = buttonKey("undo", 5, {ofW(0.46), ofH(0.634), ofW(0.08), ofH(0.08)},
                                         {Face::Shape::circle, 0.9, 0.9});

inline constexpr std::array<Key, 11> keys{onOffKey, leftKey,       rightKey, cancelKey,
                                          okKey,    dimmerConfKey, sceneKey, colorConfKey,
                                          speedKey, wheel,         undoKey};

// `Brond3Panel::wheelCentreX` and `wheelCentreY`: the wheel's centre in
// its own area.
inline constexpr Length wheelCentreX = ofW(0.62) / 2;
inline constexpr Length wheelCentreY = ofH(0.44) / 2;

// A mode lamp is a circle set into a corner of its key.
inline constexpr Length modeLampWidth = ofW(0.022);
inline constexpr Length modeLampHeight = ofH(0.01);
inline constexpr Length modeLampSideInset = ofH(0.0155);
inline constexpr Length modeLampTopInset = ofH(0.0185);
inline constexpr Length modeLampBottomInset = ofH(0.0196);

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

constexpr Area modeLampArea(const Area& key, Corner corner) {
    const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
    const bool top = corner == Corner::topLeft || corner == Corner::topRight;
    return {left ? key.left + modeLampSideInset
                 : key.left + key.width - modeLampSideInset - modeLampWidth,
            top ? key.top + modeLampTopInset
                : key.top + key.height - modeLampBottomInset - modeLampHeight,
            modeLampWidth, modeLampHeight};
}

// Lit while the display shows the key's screen: dimmerConf, scene, colorConf,
// speed.
inline constexpr std::array<Lamp, 4> modeLamps{
    Lamp{modeLampArea(dimmerConfKey.area, Corner::topLeft), Shape::circle},
    Lamp{modeLampArea(sceneKey.area, Corner::topRight), Shape::circle},
    Lamp{modeLampArea(colorConfKey.area, Corner::bottomLeft), Shape::circle},
    Lamp{modeLampArea(speedKey.area, Corner::bottomRight), Shape::circle},
};
inline constexpr Lamp centreLamp{{ofW(0.484), ofH(0.67), ofW(0.031), ofH(0.031)}, Shape::circle};

inline constexpr std::array<Lamp, 5> lamps = joined(modeLamps, std::array{centreLamp});

}  // namespace brond3

// The Brond 5 (brond5A).
namespace brond5 {

inline constexpr std::string_view picture = "assets/images/brond_5.png";

inline constexpr PictureLook look{
    .body = 0xFF17181B,
    .rim = 0xFF35373D,
    .key = 0xFF2C2E33,
    .bevel = 0xFF474B53,
    .legend = 0xFFCFD4DC,
    .socket = 0xFF08090A,
    .glass = 0xFF000000,
};

// (xc, yc): the picture's centre.
inline constexpr Length centreX = ofW(0.5);
inline constexpr Length centreY = ofH(0.5);

// Six equal cells along a row 0.9 w wide.
inline constexpr Length sceneCellWidth = ofW(0.9) / 6;
inline constexpr Length sceneKeyHeight = ofH(0.1);
inline constexpr Length sceneLampWidth = ofH(0.025);
inline constexpr Length sceneLampHeight = ofH(0.005);
inline constexpr Length sceneLampTopInset = ofH(0.041);

// Scene key n is slot n - 1.
constexpr Area sceneKeyArea(int slot) {
    return {ofW(0.051) + sceneCellWidth * slot, ofH(0.121), sceneCellWidth, sceneKeyHeight};
}

// Centred in the part of the key below the inset.
constexpr Area sceneLampArea(int slot) {
    const Area key = sceneKeyArea(slot);
    return centredIn(
        {key.left, key.top + sceneLampTopInset, key.width, key.height - sceneLampTopInset},
        sceneLampWidth, sceneLampHeight);
}

inline constexpr std::array<std::string_view, 6> sceneKeyNames{"scene1", "scene2", "scene3",
                                                               "scene4", "scene5", "scene6"};

inline constexpr Key topKey = buttonKey("topKey", 0, {ofW(0.435), ofH(0.0001), ofW(0.13), ofH(0.1)},
                                        {Face::Shape::pill, 0.8, 0.6});
inline constexpr std::array<Key, 6> sceneKeys = indexed<6>([](int slot) {
    return buttonKey(sceneKeyNames[static_cast<std::size_t>(slot)], slot + 1, sceneKeyArea(slot),
                     {Face::Shape::roundedSquare, 0.84, 0.86});
});
inline constexpr Key dimMinusKey =
    buttonKey("dimMinus", 10, {ofW(0.063), ofH(0.78), ofW(0.15), ofH(0.15)},
              {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key dimPlusKey =
    buttonKey("dimPlus", 11, {ofW(0.215), ofH(0.78), ofW(0.15), ofH(0.15)},
              {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key satMinusKey =
    buttonKey("satMinus", 8, {ofW(0.62), ofH(0.78), ofW(0.15), ofH(0.15)},
              {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key satPlusKey =
    buttonKey("satPlus", 9, {ofW(0.773), ofH(0.78), ofW(0.15), ofH(0.15)},
              {Face::Shape::roundedSquare, 0.86, 0.86});
inline constexpr Key hueRing{"hueRing",
                             12,
                             KeyKind::wheel,
                             {centreX - ofW(0.31), centreY - ofH(0.225), ofW(0.62), ofH(0.45)},
                             Shape::circle,
                             0,
                             {Face::Shape::ring, 1, 1, 0.62}};
// In the ring's middle, round the colour dot; above the ring.
inline constexpr Key centreKey =
    buttonKey("centreKey", 7, {centreX - ofW(0.035), centreY - ofH(0.035), ofW(0.07), ofH(0.07)},
              {Face::Shape::circle, 0.9, 0.9});

inline constexpr std::array<Key, 13> keys =
    joined(std::array{topKey}, sceneKeys,
           std::array{dimMinusKey, dimPlusKey, satMinusKey, satPlusKey, hueRing, centreKey});

// `Brond5Panel::ringCentreX` and `ringCentreY`: the ring's centre in its
// own area.
inline constexpr Length ringCentreX = ofW(0.31);
inline constexpr Length ringCentreY = ofH(0.225);

// One per `Brond5Panel::sceneLeds` slot.
inline constexpr std::array<Lamp, 6> sceneLeds =
    indexed<6>([](int slot) { return Lamp{sceneLampArea(slot)}; });

inline constexpr std::array<Lamp, 6> lamps = sceneLeds;

// A circle in the colour the controller reports (`Brond5Panel::ledColour`).
inline constexpr Area colourDot{centreX - ofW(0.015), centreY - ofH(0.225), ofW(0.03), ofH(0.45)};

}  // namespace brond5

}  // namespace qr::brond

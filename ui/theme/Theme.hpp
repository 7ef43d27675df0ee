#pragma once

#include <QColor>
#include <QRgb>

// Every colour the screens paint with, as ARGB values (alpha in the top byte).
// Screens use these fixed colours, not palette roles. Make a QColor with
// qr::theme::color(): QColor's own QRgb constructor drops the alpha.
namespace qr::theme {

inline QColor color(QRgb argb) {
    return QColor::fromRgba(argb);
}

// The material deep-purple swatch: the theme's primary colour and its shades.
inline constexpr QRgb deepPurple50 = 0xFFEDE7F6;
inline constexpr QRgb deepPurple100 = 0xFFD1C4E9;
inline constexpr QRgb deepPurple200 = 0xFFB39DDB;
inline constexpr QRgb deepPurple300 = 0xFF9575CD;
inline constexpr QRgb deepPurple400 = 0xFF7E57C2;
inline constexpr QRgb deepPurple500 = 0xFF673AB7;
inline constexpr QRgb deepPurple600 = 0xFF5E35B1;
inline constexpr QRgb deepPurple700 = 0xFF512DA8;
inline constexpr QRgb deepPurple800 = 0xFF4527A0;
inline constexpr QRgb deepPurple900 = 0xFF311B92;
// The theme's primary colour (shade 500 of the swatch).
inline constexpr QRgb primary = deepPurple500;

// Splash, highlight and hover: fully transparent, so no control shows ink.
inline constexpr QRgb noInk = 0x00000000;

// Shared by several screens.
// Titles, primary text, the selected navigation entry.
inline constexpr QRgb textPrimary = 0xFFFFFFFF;
// Secondary text, enabled unselected navigation entries, zone names.
inline constexpr QRgb textSecondary = 0xFFBFAFC7;
// Accent: top-bar icons, frames and borders, the selected device row, the title bar.
inline constexpr QRgb accent = 0xFF7A6188;
// Muted look: entries without a device, disabled icons, enabled dialog field labels.
inline constexpr QRgb muted = 0xFF796F86;
// Cards, list rows, text-field fill.
inline constexpr QRgb card = 0xFF4D3E55;
// Panels of the remote-control screens.
inline constexpr QRgb panel = 0xFF312736;
// Page background gradient, top end; also the base colour under the gradient.
inline constexpr QRgb backgroundTop = 0xFF1A161C;
// Page background gradient, bottom end.
inline constexpr QRgb backgroundBottom = 0xFF3A2E3C;
// Base colour of every page, under the gradient.
inline constexpr QRgb backgroundBase = backgroundTop;
// Light end of the dialog gradient; splash text.
inline constexpr QRgb dialogGradientLight = 0xFFB7A6C0;
// Dark end of the dialog gradient (top).
inline constexpr QRgb dialogGradientDark = accent;

// Plain colours that several screens name directly.
// Opaque white.
inline constexpr QRgb white = 0xFFFFFFFF;
// Opaque black: the Brond display background, the start colour of colour icons.
inline constexpr QRgb black = 0xFF000000;
// Fully transparent black: unlit lamps, empty favourite-colour slots.
inline constexpr QRgb transparent = 0x00000000;
// Default text colour of the light material theme (black at 87 %).
inline constexpr QRgb themeText = 0xDD000000;

// Toolkit looks.
// The barrier behind a dialog: black at 54 %.
inline constexpr QRgb dialogBarrier = 0x8A000000;
// A notice bar's background unless its notice names one.
inline constexpr QRgb noticeBackground = 0xFF333333;
// A disabled dialog button: black at 12 %, its label black at 38 %.
inline constexpr QRgb dialogButtonDisabledFill = 0x1F000000;
inline constexpr QRgb dialogButtonDisabledLabel = 0x61000000;
// A ticked check box's fill, and an unticked one's border (black at 54 %).
inline constexpr QRgb checkBoxTicked = primary;
inline constexpr QRgb checkBoxUntickedBorder = 0x8A000000;
// A switch that is off: its thumb and its track (black at 38 %).
inline constexpr QRgb switchInactiveThumb = 0xFFFAFAFA;
inline constexpr QRgb switchInactiveTrack = 0x61000000;
// The shadow under a switch's thumb, one step above the track.
inline constexpr QRgb switchThumbShadow = 0x3D000000;

// Navigation rail.
// Right-hand border of the open rail: the accent at 30 % opacity.
inline constexpr QRgb railBorder = 0x4D7A6188;

// Colour dot and dialog text field.
// Ring around a ringed colour dot.
inline constexpr QRgb colourDotRing = 0xFF44364B;
// Fill of a disabled dialog text field (black at 12 %).
inline constexpr QRgb dialogFieldDisabledFill = 0x1F000000;
// Label, hint and text of a disabled dialog text field.
inline constexpr QRgb dialogFieldDisabledText = card;
// Text cursor of a dialog text field.
inline constexpr QRgb dialogFieldCursor = textSecondary;

// Web view window.
// Its title bar.
inline constexpr QRgb webViewTitleBar = accent;
// The title bar's text and close button.
inline constexpr QRgb webViewTitleBarText = white;

// Connect page.
// The notice "Refreshing your available devices".
inline constexpr QRgb refreshNotice = accent;
// Swipe action that deletes a manually added device.
inline constexpr QRgb deleteAction = 0xFFFF0000;
// A selected device row while it connects.
inline constexpr QRgb deviceRowConnecting = muted;

// Reconnect splash.
// Its text "Connecting to previous device".
inline constexpr QRgb splashText = dialogGradientLight;
// Light end of the pulsing ring.
inline constexpr QRgb splashPulseLight = dialogGradientLight;
// Dark end of the pulsing ring, which is also the splash background.
inline constexpr QRgb splashPulseDark = backgroundTop;

// Zone card and scene tiles.
// Run-state dot of a running zone or scene.
inline constexpr QRgb sceneRunning = 0xFF31FF00;
// Run-state dot of a paused zone or scene.
inline constexpr QRgb scenePaused = 0xFFFFFB00;
// The edit icon while no scene of the zone is running or paused.
inline constexpr QRgb editIconDisabled = backgroundBottom;

// Scene panel tab bar.
// The bar itself.
inline constexpr QRgb tabBar = panel;
// The box behind the selected tab.
inline constexpr QRgb tabSelected = card;
// Dividers between tabs.
inline constexpr QRgb tabDivider = 0xFF251F28;

// Main tab, sliders and the colour icon.
// Colour the hue and saturation sliders start from (opaque red).
inline constexpr QRgb mainTabInitialColour = 0xFFF44336;
// Slider track behind the filled part.
inline constexpr QRgb sliderTrack = card;
// Slider marker bar.
inline constexpr QRgb sliderMarker = panel;
// Posts and ring of the current-colour icon.
inline constexpr QRgb colourIconFrame = card;
// Disc behind the colour of the current-colour icon.
inline constexpr QRgb colourIconDisc = backgroundBottom;
// The current-colour icon's colour before the sliders give it one.
inline constexpr QRgb colourIconInitial = black;

// Brond panels.
// A lit lamp, shared by every Brond panel.
inline constexpr QRgb brondLampLit = 0xFF006EFF;
// The threshold lamp (the fifth) of the Brond 1 level bar.
inline constexpr QRgb brondLevelThresholdLamp = 0xFFA4C34C;
// An unlit lamp.
inline constexpr QRgb brondLampUnlit = transparent;
// The LED of the Brond 5 panel before any status.
inline constexpr QRgb brond5LedInitial = black;

// Colour and temperature wheels.
// Ring of the wheel thumb.
inline constexpr QRgb wheelThumbRing = backgroundTop;
// Cool end of the temperature ring.
inline constexpr QRgb coolWhite = 0xFFE7F8FF;
// Warm end of the temperature ring.
inline constexpr QRgb warmWhite = 0xFFFFEFC1;
// Inside of the temperature ring.
inline constexpr QRgb temperatureWheelInner = backgroundBottom;

// Favourite colour palette.
// Slot outlines and the add symbol of empty slots.
inline constexpr QRgb paletteAccent = accent;
// A slot holding this value is empty.
inline constexpr QRgb paletteEmptySlot = transparent;

}  // namespace qr::theme

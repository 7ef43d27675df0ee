#pragma once

#include <QFont>
#include <QLatin1String>

// The program's two font families, both compiled in as resources:
// "Poppins" for every text and "Material Icons" for icon glyphs.
// All functions here run on the GUI thread, after the application object
// exists (the font database needs it).
namespace qr::theme {

inline constexpr QLatin1String appFontFamily{"Poppins"};
inline constexpr QLatin1String iconFontFamily{"Material Icons"};

// Resource paths of the embedded fonts and their licences (the text fonts are
// ":/fonts/Poppins-<weight>.ttf", for example ":/fonts/Poppins-500Medium.ttf").
inline constexpr QLatin1String poppinsLicencePath{":/fonts/OFL.txt"};
inline constexpr QLatin1String iconFontPath{":/fonts/MaterialIcons-Regular.ttf"};
inline constexpr QLatin1String iconFontCopyrightPath{":/fonts/MaterialIcons-copyright.txt"};

// Registers the embedded fonts with the font database. Safe to call again: a
// font already registered is not added twice. False, with a log line for each
// font, when one of them could not be registered.
bool loadAppFonts();

// Poppins at a size in logical pixels and a weight on the 100..900 scale
// (400 regular, 500 medium, 600 semi-bold, 700 bold; 300 light). Qt sizes
// fonts in whole pixels, so a fractional size is rounded to the nearest whole
// pixel (halves away from zero), and never below 1.
QFont appFont(qreal pixelSize, int weight = 400);

// The Material icon font at a size in logical pixels, rounded as appFont.
// It never falls back to another font, so a missing glyph shows as nothing
// rather than as a letter of some other family.
QFont iconFont(qreal pixelSize);

// Loads the fonts and makes Poppins the application's default font (14 px,
// regular), so every widget that sets no font of its own uses it. Returns
// what loadAppFonts returned.
bool applyAppFont();

}  // namespace qr::theme

#pragma once

#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace qr::pictures {

// The program's pictures, drawn at build time by qr_picture_generator and
// embedded by the qr_pictures library as ":/assets/images/<fileName>".
// A new picture: a PictureRecipe in one of the lists below and its file name in
// qr_picture_names (tools/pictures/CMakeLists.txt); the generator fails the
// build when the two disagree.

// One picture of the program, drawn at build time. The generator hands draw a
// painter on a transparent image of pixelSize (antialiasing already on) and
// writes the result to fileName under assets/images.
struct PictureRecipe {
    QString fileName;  // e.g. "ic_home.png"
    QSize pixelSize;
    std::function<void(QPainter&, const QSize&)> draw;
    // Tinted icons: only the coverage of what draw painted is kept, and every
    // pixel gets this colour at that coverage, so the picture has exactly one
    // colour and a tint by alpha reproduces the shape. Unset: kept as drawn.
    std::optional<QRgb> solidColour = std::nullopt;
};

// The icons and the colour wheel (IconPictures.cpp).
std::vector<PictureRecipe> iconPictures();

// The three controller panels (PanelPictures.cpp).
std::vector<PictureRecipe> panelPictures();

}  // namespace qr::pictures

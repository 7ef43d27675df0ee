#pragma once

namespace qr::brond {

// Width over height of the three controller pictures (1307:1800).
inline constexpr double panelPictureRatio = 0.7261111111111112;
// The size the pictures are drawn at, in pixels.
inline constexpr int panelPictureWidth = 1307;
inline constexpr int panelPictureHeight = 1800;

// Where a controller picture stands inside the space a panel is given: its
// drawn width w and height h and its top-left corner (x0, y0).
struct PanelPictureFit {
    double w = 0;
    double h = 0;
    double x0 = 0;
    double y0 = 0;
};

// The largest picture of the fixed ratio that fits maxWidth x maxHeight,
// centred in it: limited by the height in a wide space and by the width in a
// tall one.
constexpr PanelPictureFit fitPanelPicture(double maxWidth, double maxHeight) {
    PanelPictureFit fit;
    if (maxWidth / maxHeight > panelPictureRatio) {
        fit.h = maxHeight;
        fit.w = panelPictureRatio * maxHeight;
    } else {
        fit.w = maxWidth;
        fit.h = maxWidth / panelPictureRatio;
    }
    fit.x0 = (maxWidth - fit.w) / 2;
    fit.y0 = (maxHeight - fit.h) / 2;
    return fit;
}

}  // namespace qr::brond

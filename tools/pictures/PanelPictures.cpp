// The three Brond controller fronts the Brond tab shows under its keys.

#include <QSize>
#include <QString>

#include <string_view>

#include "BrondPanelDrawing.hpp"
#include "Pictures.hpp"
#include "ui/brond/PanelLayouts.hpp"

namespace qr::pictures {

namespace {

// The file name from the picture's place under assets/images.
QString fileNameOf(std::string_view picture) {
    const std::string_view name = picture.substr(picture.rfind('/') + 1);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

std::vector<PictureRecipe> panelPictures() {
    const QSize size(brond::panelPictureWidth, brond::panelPictureHeight);
    return {
        {fileNameOf(brond::brond1::picture), size, drawBrond1Panel},
        {fileNameOf(brond::brond3::picture), size, drawBrond3Panel},
        {fileNameOf(brond::brond5::picture), size, drawBrond5Panel},
    };
}

}  // namespace qr::pictures

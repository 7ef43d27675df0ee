/*
 * Sizes and places the panel's header: the name at a fixed width, with a centred row of icons
 * below it. sizeHint adds four parts: the top inset, the name's height at nameWidth, a gap above
 * and below the row, and the tallest icon box. placeItems uses the same sums, so the widgets land
 * inside the hinted size. The header sets the geometry of the panel's name and icon widgets
 * directly.
 */
#include "ui/scene/ScenePanelHeader.hpp"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"

namespace qr {

ScenePanel::Header::Header(ScenePanel& panel) : QWidget(&panel), panel_(panel) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void ScenePanel::Header::setTopInset(int inset) {
    topInset_ = inset;
    // updateGeometry tells the owning layout that the size hint has changed with the inset.
    updateGeometry();
}

int ScenePanel::Header::nameHeight() const {
    return panel_.name_->heightForWidth(ScenePanel::nameWidth);
}

int ScenePanel::Header::rowHeight() const {
    // The tallest box is resetBox at 36, so the row is 36 high whether or not the pause icon is
    // shown.
    return static_cast<int>(std::ceil(
        std::max({favouriteBox.height(), playBox.height(), pauseBox.height(), resetBox.height()})));
}

QSize ScenePanel::Header::sizeHint() const {
    return QSize(ScenePanel::tabBarWidth,
                 topInset_ + nameHeight() + 2 * ScenePanel::headerGap + rowHeight());
}

void ScenePanel::Header::placeItems() {
    const int w = width();
    panel_.name_->setGeometry((w - ScenePanel::nameWidth) / 2, topInset_, ScenePanel::nameWidth,
                              nameHeight());
    std::vector<std::pair<IconButton*, QSizeF>> row{{panel_.favourite_, favouriteBox}};
    // Without pause the row holds two icons; otherwise the middle icon takes the play or the pause
    // box to match the scene's state.
    if (panel_.showPause_) {
        row.emplace_back(panel_.playPause_, panel_.scenePaused() ? playBox : pauseBox);
    }
    row.emplace_back(panel_.reset_, resetBox);
    double rowWidth = 0;
    for (const auto& [button, box] : row) {
        // Each icon takes its width plus iconInset on both sides; favourite, pause and reset give
        // (32 + 50) + (28 + 50) + (32.52 + 50) = 242.52.
        rowWidth += box.width() + 2 * ScenePanel::iconInset;
    }
    const int rowTop = topInset_ + nameHeight() + ScenePanel::headerGap;
    // The row is centred in the header; a 400-wide header with that 242.52-wide row starts at x =
    // 78.74.
    double x = (w - rowWidth) / 2;
    for (const auto& [button, box] : row) {
        button->setIconSize(box);
        // Each icon is centred vertically in the row; the 32-high pause box sits 2 below rowTop in
        // the 36-high row.
        const double top = rowTop + (rowHeight() - box.height()) / 2;
        button->setGeometry(
            QRectF(x + ScenePanel::iconInset, top, box.width(), box.height()).toAlignedRect());
        x += box.width() + 2 * ScenePanel::iconInset;
    }
}

void ScenePanel::Header::resizeEvent(QResizeEvent*) {
    placeItems();
}

}  // namespace qr

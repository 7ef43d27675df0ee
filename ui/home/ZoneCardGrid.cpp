#include "ui/home/ZoneCardGrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ui/home/SceneTile.hpp"

namespace qr {

int sceneGridColumns(qreal width) {
    return std::max(1, static_cast<int>(std::ceil(width / ZoneCardGrid::tileStep)));
}

qreal sceneTileWidth(qreal width) {
    const int columns = sceneGridColumns(width);
    return std::max(0.0, (width - (columns - 1) * ZoneCardGrid::tileGap) / columns);
}

int sceneGridHeight(qreal width, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    const auto columns = static_cast<std::size_t>(sceneGridColumns(width));
    const auto rows = static_cast<int>((count + columns - 1) / columns);
    return rows * SceneTile::tileHeight + (rows - 1) * ZoneCardGrid::tileGap;
}

ZoneCardGrid::ZoneCardGrid(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void ZoneCardGrid::setTiles(std::vector<SceneTile*> tiles) {
    tiles_ = std::move(tiles);
    place();
}

int ZoneCardGrid::heightFor(int width) const {
    return sceneGridHeight(width, tiles_.size());
}

void ZoneCardGrid::resizeEvent(QResizeEvent*) {
    place();
}

void ZoneCardGrid::place() {
    const qreal w = width();
    const int columns = sceneGridColumns(w);
    const qreal tileWidth = sceneTileWidth(w);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const auto column = static_cast<int>(i % static_cast<std::size_t>(columns));
        const auto row = static_cast<int>(i / static_cast<std::size_t>(columns));
        // Edges rounded one by one, so that the gaps stay even.
        const qreal left = column * (tileWidth + tileGap);
        const int x = static_cast<int>(std::lround(left));
        const int right = static_cast<int>(std::lround(left + tileWidth));
        tiles_[i]->setGeometry(x, row * (SceneTile::tileHeight + tileGap), right - x,
                               SceneTile::tileHeight);
    }
}

}  // namespace qr

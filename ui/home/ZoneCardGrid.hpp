#pragma once

#include <QWidget>

#include <cstddef>
#include <vector>

namespace qr {

class SceneTile;

// The grid's columns for an available width: the width over a tile and its
// gap (220), rounded up, and at least one.
int sceneGridColumns(qreal width);
// What each column gets of the width once the gaps are taken off.
qreal sceneTileWidth(qreal width);
// The height of `count` tiles in rows of the columns that `width` gives.
int sceneGridHeight(qreal width, std::size_t count);

// A zone card's tiles, row by row: the columns share the width left after
// the gaps.
class ZoneCardGrid : public QWidget {
public:
    static constexpr int tileGap = 10;
    static constexpr int tileMaxWidth = 210;
    static constexpr int tileStep = tileMaxWidth + tileGap;

    explicit ZoneCardGrid(QWidget* parent);

    void setTiles(std::vector<SceneTile*> tiles);
    int heightFor(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::vector<SceneTile*> tiles_;
};

}  // namespace qr

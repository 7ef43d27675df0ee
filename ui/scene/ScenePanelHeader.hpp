#pragma once

#include <QSize>
#include <QSizeF>
#include <QWidget>

#include "ui/scene/ScenePanel.hpp"

namespace qr {

// The scene's name over the row of icons, centred in the tab bar's width.
class ScenePanel::Header : public QWidget {
public:
    // The icons' boxes; each icon has the panel's inset on both sides.
    static constexpr QSizeF favouriteBox = QSizeF(32, 29.36);
    static constexpr QSizeF playBox = QSizeF(26, 30);
    static constexpr QSizeF pauseBox = QSizeF(28, 32);
    static constexpr QSizeF resetBox = QSizeF(32.52, 36);

    explicit Header(ScenePanel& panel);

    void setTopInset(int inset);
    int nameHeight() const;
    int rowHeight() const;
    QSize sizeHint() const override;
    void placeItems();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ScenePanel& panel_;
    int topInset_ = 0;
};

}  // namespace qr

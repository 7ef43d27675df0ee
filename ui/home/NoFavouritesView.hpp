#pragma once

#include <QRgb>
#include <QSize>
#include <QWidget>

#include "ui/theme/Theme.hpp"

namespace qr {

// The glyph and "No favourites " one above the other.
class NoFavouritesView : public QWidget {
    Q_OBJECT

public:
    static constexpr int glyphPixels = 50;
    static constexpr int textPixels = 22;
    static constexpr QRgb colour = theme::muted;
    // The trailing blank belongs to it.
    static constexpr const char* text = "No favourites ";

    explicit NoFavouritesView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qr

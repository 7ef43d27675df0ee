#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "ui/kit/ColourMath.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

// The colour the Hue and Sat sliders make, on its icon: a disc between two
// posts that stand over the two tracks.
class CurrentColourIcon : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconWidth = 160;
    static constexpr int iconHeight = 20;
    // Room above the icon's box for the disc, which reaches over its top.
    static constexpr int discRoom = 10;

    explicit CurrentColourIcon(QWidget* parent = nullptr);

    Argb colour() const { return colour_; }
    void setColour(Argb colour);
    // Places the icon's own box (not its room above) at `topLeft` of the parent.
    void placeBox(QPoint topLeft);
    QRect box() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Argb colour_ = theme::colourIconInitial;
};

}  // namespace qr

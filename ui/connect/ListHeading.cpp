#include "ui/connect/ListHeading.hpp"

#include "ui/controls/ElidedText.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

ElidedText* makeListHeading(const QString& text, qreal pixels, int weight, QRgb colour,
                            QWidget* parent) {
    auto* heading = new ElidedText(text, parent);
    heading->setMaxLines(1);
    heading->setWordWrap(false);
    heading->setFont(theme::appFont(pixels, weight));
    heading->setTextColour(theme::color(colour));
    heading->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return heading;
}

}  // namespace qr

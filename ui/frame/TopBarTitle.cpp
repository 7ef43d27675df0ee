/*
 * Sets the inherited ElidedText up as one unwrapped line in the 22 px app font and primary colour,
 * centred vertically at the leading edge.
 */
#include "ui/frame/TopBarTitle.hpp"

#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

TopBarTitle::TopBarTitle(QWidget* parent) : ElidedText(parent) {
    setMaxLines(1);
    setWordWrap(false);
    setFont(theme::appFont(textPixels));
    setTextColour(theme::color(theme::textPrimary));
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

}  // namespace qr

#include "ui/dialogs/DialogText.hpp"

#include "ui/controls/ElidedText.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

ElidedText* makeDialogText(const QString& text, qreal pixels, QWidget* parent) {
    auto* shown = new ElidedText(text, parent);
    shown->setFont(theme::appFont(pixels, 500));
    shown->setTextColour(theme::color(theme::textPrimary));
    shown->setWordWrap(true);
    shown->setMaxLines(0);
    return shown;
}

}  // namespace qr

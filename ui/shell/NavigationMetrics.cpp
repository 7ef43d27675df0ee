#include "ui/shell/NavigationMetrics.hpp"

#include <QFontMetricsF>

#include <cmath>

#include "ui/controls/ElidedText.hpp"
#include "ui/theme/Fonts.hpp"

namespace qr::navigation {

ElidedText* singleLine(QWidget* parent, qreal pixels, int weight) {
    auto* text = new ElidedText(parent);
    text->setFont(theme::appFont(pixels, weight));
    text->setMaxLines(1);
    text->setWordWrap(false);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return text;
}

int lineHeight(const ElidedText& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(text.font()).height()));
}

}  // namespace qr::navigation

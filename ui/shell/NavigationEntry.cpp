/*
 * Each entry is a tap control holding a picture that ignores the pointer and a single elided line
 * of text, both placed from a Metrics record. setEntry fills the picture, text and colour, and
 * resizeEvent places them again at every size change. A rail entry's text runs to the right edge
 * less a padding, and a zone entry's text has a fixed width.
 */
#include "ui/shell/NavigationEntry.hpp"

#include <algorithm>

#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/shell/NavigationFrame.hpp"
#include "ui/shell/NavigationMetrics.hpp"

namespace qr {

namespace {

using navigation::iconLeft;
using navigation::iconSize;
using navigation::labelLeft;
using navigation::lineHeight;
using navigation::singleLine;

constexpr int labelPixels = 16;
constexpr int rightPadding = 8;
constexpr int zoneIconLeft = 20;
constexpr int zoneNameLeft = 60;

IconButton* picture(QWidget* parent) {
    // Only a picture: the entry holding it takes the taps.
    auto* icon = new IconButton(QString(), QSizeF(iconSize, iconSize), parent);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

}  // namespace

// Rail entries are 56 high, and a text width of 0 lets the text run to the entry's right edge.
const NavigationEntry::Metrics NavigationEntry::rail{56, iconLeft, labelLeft, 0};
// Zone entries are 48 high, with the picture at 20 and the name at 60, cut at the frame's zone
// name width.
const NavigationEntry::Metrics NavigationEntry::zone{48, zoneIconLeft, zoneNameLeft,
                                                     NavigationFrame::zoneNameWidth};

NavigationEntry::NavigationEntry(const Metrics& metrics, QWidget* parent)
    : TapControl(parent),
      metrics_(metrics),
      icon_(picture(this)),
      text_(singleLine(this, labelPixels, 400)) {}

void NavigationEntry::setEntry(const QString& imagePath, const QString& text,
                               const QColor& colour) {
    // The image is set again only when the path changes, while the tint and the text are set on
    // every call.
    if (imagePath != imagePath_) {
        imagePath_ = imagePath;
        icon_->setImagePath(imagePath);
    }
    // The empty path is still stored, so isEmptyEntry can tell a blank entry from one with a
    // picture.
    icon_->setVisible(!imagePath.isEmpty());
    colour_ = colour;
    icon_->setTint(colour);
    text_->setText(text);
    text_->setTextColour(colour);
}

QString NavigationEntry::text() const {
    return text_->text();
}

QRect NavigationEntry::iconRect() const {
    // The picture is centred vertically in the entry, whatever the entry's height.
    return QRect(metrics_.iconLeft, (height() - iconSize) / 2, iconSize, iconSize);
}

void NavigationEntry::resizeEvent(QResizeEvent*) {
    icon_->setGeometry(iconRect());
    const int line = lineHeight(*text_);
    // The width is clamped at 0, so an entry 30 wide with text at 40 gets a text width of 0 and
    // not -18.
    const int textWidth = metrics_.textWidth > 0
                              ? metrics_.textWidth
                              : std::max(0, width() - metrics_.textLeft - rightPadding);
    text_->setGeometry(metrics_.textLeft, (height() - line) / 2, textWidth, line);
}

}  // namespace qr

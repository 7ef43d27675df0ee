#pragma once

#include <QtGlobal>

class QWidget;

namespace qr {
class ElidedText;
}  // namespace qr

// What the rail's entries, its header and the frame share.
namespace qr::navigation {

// The rail's metrics: icons 24 across centred on x = 36, labels from 72;
// the menu picture on the same centre line and the title where the labels
// start. The header sits level with the pages' top bars.
inline constexpr int iconSize = 24;
inline constexpr int iconLeft = 24;
inline constexpr int labelLeft = 72;
inline constexpr int titlePixels = 22;
inline constexpr int headerHeight = 50;

// One line of text in the app font, cut with "…"; it takes no pointer.
ElidedText* singleLine(QWidget* parent, qreal pixels, int weight);
// The label's line height, for centring it.
int lineHeight(const ElidedText& text);

}  // namespace qr::navigation

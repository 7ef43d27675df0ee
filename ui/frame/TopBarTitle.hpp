#pragma once

#include "ui/controls/ElidedText.hpp"

namespace qr {

// The top bar's title line: one line, cut with "…" when the bar is too
// narrow.
class TopBarTitle : public ElidedText {
public:
    static constexpr int textPixels = 22;

    explicit TopBarTitle(QWidget* parent);
};

}  // namespace qr

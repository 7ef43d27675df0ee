#pragma once

#include <QColor>

namespace qr {

// The four colours of a switch; a colour between them while the thumb moves.
struct SwitchColours {
    QColor activeThumb;
    QColor activeTrack;
    QColor inactiveThumb;
    QColor inactiveTrack;

    // The toolkit's switch in one accent colour: the thumb in the colour and
    // the track in it at half opacity when on; a near-white thumb on a black
    // track at 38 % when off.
    static SwitchColours fromActive(const QColor& active);
};

}  // namespace qr

#include "ui/controls/SwitchColours.hpp"

#include "ui/theme/Theme.hpp"

namespace qr {

SwitchColours SwitchColours::fromActive(const QColor& active) {
    QColor track = active;
    track.setAlpha(0x80);
    return SwitchColours{
        .activeThumb = active,
        .activeTrack = track,
        .inactiveThumb = theme::color(theme::switchInactiveThumb),
        .inactiveTrack = theme::color(theme::switchInactiveTrack),
    };
}

}  // namespace qr

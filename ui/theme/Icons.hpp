#pragma once

#include <QString>

#include <array>

// The icon-font glyphs the screens draw, at their code points in the embedded
// Material Icons font (draw them with iconFont() from Fonts.hpp). Each code
// point carries the glyph's name from the font package's code-point map; the
// font also draws that name, typed as text, as the same glyph.
namespace qr::theme {

enum class Icon {
    add,             // the add symbol of an empty favourite-colour slot
    arrowBack,       // the top bar's back arrow (mirrored for right-to-left text)
    cloudQueue,      // the top bar's users icon of a remote device
    wifiOff,         // the connect page without a network
    insertLink,      // trailing mark of the selected, connected device row
    delete_,         // the swipe action that deletes a manual device
    favoriteBorder,  // the home page without favourites
    lock,            // a running tile of a locked zone
};

inline constexpr std::array<Icon, 8> allIcons{
    Icon::add,        Icon::arrowBack, Icon::cloudQueue,     Icon::wifiOff,
    Icon::insertLink, Icon::delete_,   Icon::favoriteBorder, Icon::lock,
};

constexpr char32_t codePoint(Icon icon) {
    switch (icon) {
        case Icon::add:
            return 0xE145;  // add
        case Icon::arrowBack:
            return 0xE5C4;  // arrow_back
        case Icon::cloudQueue:
            return 0xE2C2;  // cloud_queue
        case Icon::wifiOff:
            return 0xE648;  // wifi_off
        case Icon::insertLink:
            return 0xE250;  // insert_link
        case Icon::delete_:
            return 0xE872;  // delete
        case Icon::favoriteBorder:
            return 0xE87E;  // favorite_border
        case Icon::lock:
            return 0xE897;  // lock
    }
    return 0;
}

// The glyph as text, for QPainter::drawText or a label in iconFont().
inline QString iconText(Icon icon) {
    const char32_t point = codePoint(icon);
    return QString::fromUcs4(&point, 1);
}

}  // namespace qr::theme

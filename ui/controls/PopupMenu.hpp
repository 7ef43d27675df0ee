#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

#include "ui/theme/Theme.hpp"

class QMenu;
class QWidget;

namespace qr {

struct MenuEntry {
    QString text;  // plain text: "&" is shown as typed, never as a mnemonic
    std::function<void()> action;
};

// The toolkit's popup menu look: 48 px rows of 16 px text, padded 16 at the
// sides, on the material surface colour, without any highlight ink.
struct MenuStyle {
    int itemHeight = 48;
    int textPixels = 16;
    int horizontalPadding = 16;
    QColor textColour = theme::color(theme::themeText);
    QColor background = theme::color(theme::white);
};

// Opens a popup menu with its top-left corner at `at` (in `anchor`'s
// coordinates) and returns at once; the caller's code and the event loop go
// on while it is open. Choosing an entry closes the menu, then runs the
// entry's action from the event loop; dismissing the menu runs nothing. The menu belongs to the
// anchor's window and deletes itself when closed.
QMenu& popupMenu(QWidget& anchor, QPoint at, const std::vector<MenuEntry>& entries,
                 const MenuStyle& style = {});

}  // namespace qr

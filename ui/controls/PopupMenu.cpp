#include "ui/controls/PopupMenu.hpp"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "ui/theme/Fonts.hpp"

namespace qr {

namespace {

QString cssColour(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// QAction reads "&" as a mnemonic mark and a tab as the start of a shortcut.
QString asActionText(QString text) {
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

}  // namespace

QMenu& popupMenu(QWidget& anchor, QPoint at, const std::vector<MenuEntry>& entries,
                 const MenuStyle& style) {
    QWidget* window = anchor.window();
    auto* menu = new QMenu(window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(theme::appFont(style.textPixels));
    menu->setStyleSheet(QStringLiteral("QMenu { background-color: %1; border: none; "
                                       "padding: 8px 0px; }"
                                       "QMenu::item { color: %2; background-color: transparent; "
                                       "height: %3px; padding: 0px %4px; }"
                                       "QMenu::item:selected { background-color: transparent; }")
                            .arg(cssColour(style.background), cssColour(style.textColour))
                            .arg(style.itemHeight)
                            .arg(style.horizontalPadding));
    for (const MenuEntry& entry : entries) {
        QAction* action = menu->addAction(asActionText(entry.text));
        // Run once the menu is done with the click: the action may rebuild
        // the screen, the anchor included.
        QObject::connect(action, &QAction::triggered, menu, [window, run = entry.action] {
            if (run) {
                QMetaObject::invokeMethod(window, run, Qt::QueuedConnection);
            }
        });
    }
    menu->popup(anchor.mapToGlobal(at));
    return *menu;
}

}  // namespace qr

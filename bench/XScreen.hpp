#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// X's own headers stay in XScreen.cpp: their macros (None, Bool, Status)
// would clash with the toolkit's and the program's names.
struct _XDisplay;

namespace qr::bench {

// An X display seen as a user's eyes and hand: what it shows, and a tap of
// the pointer, sent through the server's test input (XTest), so the program
// gets it as it gets a real one.
class XScreen {
public:
    explicit XScreen(const QString& displayName);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool opened() const { return display_ != nullptr; }

    // Where a shown top-level window at least `size` large lies, in screen
    // coordinates; none while there is no such window.
    std::optional<QRect> windowAtLeast(QSize size) const;
    // The screen's pixels inside `area`.
    QImage grab(const QRect& area) const;
    QRgb pixel(QPoint at) const;
    // The pointer moves to `at`, presses and releases its first button.
    void tap(QPoint at) const;

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace qr::bench

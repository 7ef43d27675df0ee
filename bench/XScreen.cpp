/*
 * Opens the named X display once when constructed and closes it when destroyed. Each query checks
 * that connection and gives an empty result if opening failed. windowAtLeast looks at the root
 * window's direct children, top-most first, for the first one that is viewable and at least the
 * given size. grab copies an area of the root window into an RGB32 image, and pixel reads one
 * point through grab. tap moves the pointer and clicks the first button through the XTest
 * extension.
 */
#include "XScreen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace qr::bench {

XScreen::XScreen(const QString& displayName)
    : display_(XOpenDisplay(displayName.toLocal8Bit().constData())) {}

XScreen::~XScreen() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

std::optional<QRect> XScreen::windowAtLeast(QSize size) const {
    if (display_ == nullptr) {
        return std::nullopt;
    }
    const Window root = DefaultRootWindow(display_);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root, &rootReturn, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    // XQueryTree lists children bottom first in stacking order, so the loop counts down from
    // count. The test i-- > 0 stops after index 0 without the unsigned index wrapping.
    std::optional<QRect> found;
    // Top-most first.
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.width < size.width() ||
            attributes.height < size.height()) {
            continue;
        }
        // The children are the root's, so their x and y are already screen coordinates.
        found = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

QImage XScreen::grab(const QRect& area) const {
    if (display_ == nullptr || area.isEmpty()) {
        return {};
    }
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x(), area.y(),
                              static_cast<unsigned int>(area.width()),
                              static_cast<unsigned int>(area.height()), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    QImage out(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            // A 24-bit TrueColor screen: red, green, blue from the top byte down.
            line[x] = 0xFF000000U | static_cast<QRgb>(XGetPixel(image, x, y) & 0xFFFFFFU);
        }
    }
    XDestroyImage(image);
    return out;
}

QRgb XScreen::pixel(QPoint at) const {
    const QImage one = grab(QRect(at, QSize(1, 1)));
    // Gives 0 when the display was never opened or the one-pixel grab failed.
    return one.isNull() ? 0 : one.pixel(0, 0);
}

void XScreen::tap(QPoint at) const {
    if (display_ == nullptr) {
        return;
    }
    XTestFakeMotionEvent(display_, DefaultScreen(display_), at.x(), at.y(), CurrentTime);
    // A press followed at once by a release makes one left click at the point just moved to.
    // XFlush sends the queued fake events now instead of leaving them in the buffer.
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
}

}  // namespace qr::bench

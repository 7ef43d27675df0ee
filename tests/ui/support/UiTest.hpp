#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell/ShellBehaviour.hpp"
#include "ui/shell/ShellPages.hpp"

class QWidget;

namespace qr {
class AppServices;
class MainWindow;
class Navigator;
}  // namespace qr

namespace qr::test {

// Helpers of the screen tests. They run offscreen (QT_QPA_PLATFORM=offscreen,
// set by the suites' main) with the program's fonts loaded, and drive the
// widgets through their QWindow, so that Qt's own routing, implicit grab and
// gesture timing are exercised as with a real pointer.

// The whole run of a screen suite, as its main runs it: offscreen (unless
// QT_QPA_PLATFORM names another platform) on one screen larger than the main
// window, the application object made, the program's fonts loaded, then
// every test. A suite with a main of its own calls it last.
int runScreenTests(int argc, char** argv);

// The program's tabs and zone pages, each a placeholder (a page on the page
// background), the splash on the system clock: what a screen test's shell
// shows unless the test gives it pages of its own.
ShellPages placeholderShellPages();

// The main window of a screen test: started as the program starts it (the
// settings loaded, then the root view with the shell showing `pages`), on
// the given services, shown at 1024 x 600 and painted once.
std::unique_ptr<MainWindow> startShownMainWindow(
    AppServices& services, ShellBehaviour shell = ShellBehaviour::followsAppState,
    ShellPages pages = placeholderShellPages());

// The navigator of the root view that lives now; none before and after.
Navigator* appNavigator();

// Delivers everything posted so far, repeatedly, until the queue is quiet
// (rebuild requests, route results, fake completions).
void settle();

// Shows `window` (a top-level widget) and waits until it is exposed and
// painted once.
void showAndWait(QWidget& window);

// Positions are in `widget`'s coordinates.
void tap(QWidget& widget, QPoint at);
// Press, let the hold pass while the pointer stays down (`whileHeld`
// advances the clock that the gesture's timer runs on), release.
void longPress(QWidget& widget, QPoint at, const std::function<void()>& whileHeld);
// Press at `from`, move in `steps` equal moves to `to`, release there.
void drag(QWidget& widget, QPoint from, QPoint to, int steps = 8);
void pressKey(QWidget& widget, int key);
void pressMouseBack(QWidget& widget, QPoint at);

// Finishes every running animation below `root` (jumps to its end), so that a
// grab shows the settled look.
void finishAnimations(QWidget& root);

// Grabs `widget` and writes it as "<name>.png" into the build's grab folder;
// returns the image.
QImage grabToFile(QWidget& widget, const QString& name);
QString grabFolder();

// The colour of one pixel of `image`, in its logical coordinates.
QColor pixelAt(const QImage& image, QPoint at);

// One run of text as a widget handed it to its painter: the characters (a
// glyph of the icon font is its code point), the font and pen it was drawn
// in, and where its baseline starts in the coordinates of the rendered widget.
struct PaintedText {
    QString text;
    QFont font;
    QColor colour;
    QPointF at;
};

// The texts that `widget` (and, unless told otherwise, its visible children)
// paints now, in painting order: the words on screen, read from the paint
// calls rather than from pixels. Text cut with an ellipsis reads as shown.
std::vector<PaintedText> paintedTexts(QWidget& widget, bool withChildren = true);
// Only the characters of paintedTexts, in the same order.
std::vector<std::string> paintedWords(QWidget& widget, bool withChildren = true);

}  // namespace qr::test

/*
 * Checks a gesture recogniser attached to a widget by driving pointer steps and a manual clock,
 * then comparing the ordered log of its callbacks with an expected list. recordInto routes every
 * callback into one string log. Stage builds a shown window holding the target. Step values come
 * from small factory functions and are carried out by run, which may press, move, release, advance
 * the clock, hide the target, open a popup menu or open a modal dialog. Each table case gets a
 * fresh Stage, recogniser and log. Further tests cover the right button, a dialog pushed by a
 * Navigator, nested recognisers and a tap callback that deletes its target.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "support/ManualScheduler.hpp"
#include "ui/PointerSteps.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/kit/Navigator.hpp"
#include "ui/support/UiTest.hpp"

namespace qr {
namespace {

using Options = GestureRecogniser::Options;
using test::Pointer;

// QString::arg prints whole-valued doubles without decimals, so (100, 50) becomes "100,50", the
// form the expected logs use.
std::string text(QPointF at) {
    return QStringLiteral("%1,%2").arg(at.x()).arg(at.y()).toStdString();
}

// Writes every report of `gestures` into `log`, one line each.
void recordInto(GestureRecogniser& gestures, std::vector<std::string>& log) {
    // Every lambda captures `log` by reference, so the vector must still exist whenever the
    // recogniser can fire a callback.
    gestures.onTap = [&log](QPointF at) { log.push_back("tap " + text(at)); };
    gestures.onLongPress = [&log](QPointF at) { log.push_back("longPress " + text(at)); };
    gestures.onLongPressEnd = [&log](QPointF at) { log.push_back("longPressEnd " + text(at)); };
    gestures.onLongPressCancel = [&log] { log.emplace_back("longPressCancel"); };
    gestures.onPressDown = [&log](QPointF at) { log.push_back("pressDown " + text(at)); };
    gestures.onPressUp = [&log](QPointF at) { log.push_back("pressUp " + text(at)); };
    gestures.onPressCancel = [&log] { log.emplace_back("pressCancel"); };
    // A drag start logs `drag.start`, the point where the drag was recognised. That is why the
    // expected logs show a later move point here rather than the press point.
    gestures.onDragStart = [&log](const DragEvent& drag) {
        log.push_back("dragStart " + text(drag.start));
    };
    // `delta` is the change since the previous report and `offset` the change since the recognised
    // start. Both appear so a table case can check the two separately.
    gestures.onDragUpdate = [&log](const DragEvent& drag) {
        log.push_back("dragUpdate " + text(drag.position) + " delta " + text(drag.delta) +
                      " offset " + text(drag.offset));
    };
    gestures.onDragEnd = [&log](const DragEvent& drag) {
        log.push_back("dragEnd " + text(drag.position) + " offset " + text(drag.offset));
    };
    gestures.onDragCancel = [&log] { log.emplace_back("dragCancel"); };
}

// A window with the target at (40, 40), 200 x 100; steps are in the target's
// coordinates.
struct Stage {
    // The window is shown and waited for before any step, so synthetic events reach a visible,
    // mapped target.
    Stage() {
        window.resize(400, 300);
        target = new QWidget(&window);
        target->setGeometry(40, 40, 200, 100);
        test::showAndWait(window);
    }

    // The recogniser's clock: only hold steps move it, so no delay passes unless a case asks for
    // it.
    test::ManualScheduler scheduler;
    QWidget window;
    QWidget* target;
    // Set by the popup and block steps and held until the Stage is destroyed, so a menu or dialog
    // stays open for the rest of its case.
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QDialog> modal;
};

// `at` is used only by pointer steps and `millis` only by hold; every other step leaves both at
// their defaults.
struct Step {
    enum Op { press, move, release, hold, hide, popup, block } op;
    QPoint at{};
    int millis = 0;
};

Step press(int x, int y) {
    return {Step::press, {x, y}};
}
Step move(int x, int y) {
    return {Step::move, {x, y}};
}
Step release(int x, int y) {
    return {Step::release, {x, y}};
}
Step hold(int millis) {
    return {Step::hold, {}, millis};
}
Step hideTarget() {
    return {Step::hide};
}
// A popup menu opens and takes the mouse.
Step popupMenu() {
    return {Step::popup};
}
// A modal window opens over the target's window.
Step modalWindow() {
    return {Step::block};
}

// Pointer steps go through `Pointer` in the target's coordinates. Each of the other steps ends
// with test::settle, so the events it queues (timer expiry, hide, popup grab, modality) are
// handled before the next step runs.
void run(Stage& stage, Pointer& pointer, const Step& step) {
    switch (step.op) {
        case Step::press:
            pointer.press(step.at);
            break;
        case Step::move:
            pointer.move(step.at);
            break;
        case Step::release:
            pointer.release(step.at);
            break;
        case Step::hold:
            stage.scheduler.advance(step.millis);
            test::settle();
            break;
        case Step::hide:
            stage.target->hide();
            test::settle();
            break;
        case Step::popup:
            stage.menu = std::make_unique<QMenu>(&stage.window);
            stage.menu->addAction(QStringLiteral("Favourite All"));
            // (300, 200) in window coordinates lies right of the target, which spans x 40 to 240.
            // The menu therefore takes the mouse without covering the press point.
            stage.menu->popup(stage.window.mapToGlobal(QPoint(300, 200)));
            test::settle();
            break;
        case Step::block:
            // The dialog has no parent. setModal(true) makes it application-modal once shown, so
            // it blocks the target's window.
            stage.modal = std::make_unique<QDialog>();
            stage.modal->setModal(true);
            stage.modal->resize(100, 80);
            stage.modal->show();
            test::settle();
            break;
    }
}

// One row of the table: `name` labels failures through SCOPED_TRACE, and `expected` is the whole
// log in order.
struct Case {
    const char* name;
    Options options;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

TEST(GesturesTest, TableOfPressesMovesHoldsAndInterruptions) {
    // Option sets shared by several rows; the remaining rows spell out their own.
    const Options tapAndHold{.tap = true, .longPress = true};
    const Options key{.tap = true, .press = true};
    const Options tapOrDrag{.tap = true, .drag = DragKind::free};
    // Worked drag row: the press is at (100, 50) and the move to (110, 50) does not start a drag.
    // The move to (119, 50) does, so the start is logged there. The update at (130, 45) gives
    // delta and offset (11, -5) from that start. In the vertical row, (100, 30) is still inside
    // the slop and (103, 40) starts the drag. After that, x is ignored: each 15 px step in y adds
    // 15 to the offset.
    const std::vector<Case> cases = {
        {"tap", tapAndHold, {press(100, 50), release(100, 50)}, {"tap 100,50"}},
        {"held for the delay: a long press and no tap",
         tapAndHold,
         {press(100, 50), hold(500), release(100, 50)},
         {"longPress 100,50", "longPressEnd 100,50"}},
        {"released 1 ms before the delay: a tap",
         tapAndHold,
         {press(100, 50), hold(499), release(100, 50)},
         {"tap 100,50"}},
        {"past the slop: a drag from where it was recognised, no tap",
         tapOrDrag,
         {press(100, 50), move(110, 50), move(119, 50), move(130, 45), release(130, 45)},
         {"dragStart 119,50", "dragUpdate 130,45 delta 11,-5 offset 11,-5",
          "dragEnd 130,45 offset 11,-5"}},
        {"within the slop: still a tap (the drag reports its abandonment first)",
         tapOrDrag,
         {press(100, 50), move(112, 62), release(112, 62)},
         {"dragCancel", "tap 112,62"}},
        {"vertical drag: recognised start, deltas and offsets along y",
         {.tap = true, .drag = DragKind::vertical},
         {press(100, 20), move(100, 30), move(103, 40), move(90, 55), move(90, 70),
          release(90, 70)},
         {"dragStart 103,40", "dragUpdate 90,55 delta 0,15 offset 0,15",
          "dragUpdate 90,70 delta 0,15 offset 0,30", "dragEnd 90,70 offset 0,30"}},
        {"sideways past the slop: no vertical drag and no tap",
         {.tap = true, .press = true, .drag = DragKind::vertical},
         {press(100, 50), move(125, 52), release(125, 52)},
         {"pressDown 100,50", "pressCancel", "dragCancel"}},
        {"key: press on down, release with the tap, however long it was held",
         key,
         {press(100, 50), hold(2000), release(100, 50)},
         {"pressDown 100,50", "pressUp 100,50", "tap 100,50"}},
        {"key left before the release: cancelled",
         {.tap = true, .press = true, .cancelOnLeave = true},
         {press(190, 50), move(205, 50), move(190, 50), release(190, 50)},
         {"pressDown 190,50", "pressCancel"}},
        {"without cancel-on-leave, out and back within the slop: a tap",
         key,
         {press(190, 50), move(205, 50), move(190, 50), release(190, 50)},
         {"pressDown 190,50", "pressUp 190,50", "tap 190,50"}},
        {"released outside: no tap",
         key,
         {press(190, 50), move(205, 50), release(205, 50)},
         {"pressDown 190,50", "pressCancel"}},
        {"hidden while pressed: cancelled, the hold passes unreported",
         {.tap = true, .longPress = true, .press = true},
         {press(100, 50), hideTarget(), hold(500), release(100, 50)},
         {"pressDown 100,50", "pressCancel"}},
        {"a popup takes the mouse: cancelled",
         key,
         {press(100, 50), popupMenu(), release(100, 50)},
         {"pressDown 100,50", "pressCancel"}},
        {"a popup during a drag: the drag is cancelled",
         {.drag = DragKind::free},
         {press(100, 50), move(130, 50), popupMenu(), release(130, 50)},
         {"dragStart 130,50", "dragCancel"}},
        {"a modal window blocks the window: cancelled",
         {.tap = true, .longPress = true, .press = true},
         {press(100, 50), modalWindow(), hold(500), release(100, 50)},
         {"pressDown 100,50", "pressCancel"}},
        {"a long press wins over a drag that has not started",
         {.longPress = true, .drag = DragKind::free},
         {press(100, 50), hold(500), move(150, 50), release(150, 50)},
         {"dragCancel", "longPress 100,50", "longPressEnd 150,50"}},
        {"a long press cancelled before its release",
         {.longPress = true, .press = true},
         {press(100, 50), hold(500), hideTarget()},
         {"pressDown 100,50", "longPress 100,50", "pressCancel", "longPressCancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window, recogniser and log per row, so no state or pending timer carries from one
        // row into the next.
        Stage stage;
        GestureRecogniser gestures(*stage.target, c.options, stage.scheduler);
        std::vector<std::string> log;
        recordInto(gestures, log);
        Pointer pointer(*stage.target);
        for (const Step& step : c.steps) {
            run(stage, pointer, step);
        }
        EXPECT_EQ(log, c.expected);
        // Whether a row ends in a release or a cancellation, the recogniser must be idle
        // afterwards.
        EXPECT_FALSE(gestures.isTracking());
        // The popup is closed and its closing handled while the Stage still exists, before the
        // next row builds a new window.
        if (stage.menu) {
            stage.menu->close();
        }
        test::settle();
    }
}

// Records the presses that reach it (the ones its children left alone).
class PressRecorder : public QWidget {
public:
    std::vector<Qt::MouseButton> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->button()); }
};

// With every kind of gesture enabled, a right-button press is expected to produce no report. It is
// held past the long-press delay and moved beyond the drag slop, and it must still reach the
// parent as an ordinary press.
TEST(GesturesTest, RightButtonReportsNothingEvenHeldPastTheDelayAndReachesTheParent) {
    PressRecorder window;
    window.resize(400, 300);
    auto* target = new QWidget(&window);
    target->setGeometry(40, 40, 200, 100);
    test::showAndWait(window);
    test::ManualScheduler scheduler;
    GestureRecogniser gestures(
        *target, {.tap = true, .longPress = true, .press = true, .drag = DragKind::free},
        scheduler);
    std::vector<std::string> log;
    recordInto(gestures, log);
    Pointer pointer(*target);

    pointer.press({100, 50}, Qt::RightButton);
    // 600 ms is past the 500 ms after which the table rows see a long press.
    scheduler.advance(600);
    test::settle();
    pointer.move({160, 50});
    pointer.release({160, 50}, Qt::RightButton);

    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window.presses, std::vector<Qt::MouseButton>{Qt::RightButton});
}

// Two rounds show the press cancelled when a dialog is pushed over the page holding the target:
// once when the clock then passes the long-press delay, and once when the pointer is released
// straight away.
TEST(GesturesTest, DialogPushedOverTheTargetsRouteCancelsItsPress) {
    Navigator navigator;
    navigator.resize(600, 400);
    auto page = std::make_unique<QWidget>();
    auto* target = new QWidget(page.get());
    target->setGeometry(40, 40, 200, 100);
    navigator.push(std::move(page), {});
    test::showAndWait(navigator);
    test::ManualScheduler scheduler;
    GestureRecogniser gestures(*target, {.tap = true, .longPress = true, .press = true}, scheduler);
    std::vector<std::string> log;
    recordInto(gestures, log);
    Pointer pointer(*target);

    // Held while the dialog opens: the hold passing ends it.
    pointer.press({100, 50});
    navigator.showDialog(std::make_unique<QWidget>());
    test::settle();
    scheduler.advance(500);
    test::settle();
    pointer.release({100, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"pressDown 100,50", "pressCancel"}));

    // Released right after the dialog opened: no tap.
    navigator.pop();
    test::settle();
    log.clear();
    pointer.press({100, 50});
    navigator.showDialog(std::make_unique<QWidget>());
    test::settle();
    pointer.release({100, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"pressDown 100,50", "pressCancel"}));
}

// The tile recogniser, which offers press and tap, sits inside a list recogniser that drags
// vertically. When the pointer moves far enough vertically, the tile cancels and the list takes
// the same press as its drag.
TEST(GesturesTest, PressGivenUpByAChildBecomesTheEnclosingWidgetsVerticalDrag) {
    Stage stage;
    auto* child = new QWidget(stage.target);
    child->setGeometry(20, 10, 100, 40);
    child->show();
    GestureRecogniser list(*stage.target, {.drag = DragKind::vertical}, stage.scheduler);
    GestureRecogniser tile(*child, {.tap = true, .press = true}, stage.scheduler);
    std::vector<std::string> listLog;
    std::vector<std::string> tileLog;
    recordInto(list, listLog);
    recordInto(tile, tileLog);
    Pointer pointer(*child);

    // The child sits at (20, 10) in the target, so child points gain (20, 10). The press at (50,
    // 10) is (70, 20) for the list. The drag starts at (70, 40), and the next two moves add 20 and
    // then 10 to y.
    pointer.press({50, 10});
    pointer.move({50, 30});
    pointer.move({50, 50});
    pointer.move({50, 60});
    pointer.release({50, 60});

    // In the enclosing widget's coordinates the child's (50, 30) is (70, 40).
    EXPECT_EQ(tileLog, (std::vector<std::string>{"pressDown 50,10", "pressCancel"}));
    EXPECT_EQ(listLog,
              (std::vector<std::string>{
                  "dragStart 70,40", "dragUpdate 70,60 delta 0,20 offset 0,20",
                  "dragUpdate 70,70 delta 0,10 offset 0,30", "dragEnd 70,70 offset 0,30"}));
}

TEST(GesturesTest, TapCallbackMayDestroyTheTarget) {
    Stage stage;
    // Created with new so that the tap callback's deletion of the target is exercised while the
    // recogniser is still live.
    auto* gestures =
        new GestureRecogniser(*stage.target, {.tap = true, .press = true}, stage.scheduler);
    int taps = 0;
    gestures->onTap = [&](QPointF) {
        ++taps;
        delete stage.target;
        stage.target = nullptr;
    };
    // Window point (140, 90) is the target's (100, 50). The second tap lands where the deleted
    // target used to be and must not call onTap again.
    test::tap(stage.window, {140, 90});
    test::tap(stage.window, {140, 90});
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace qr

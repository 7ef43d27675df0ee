#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QMouseEvent;
class QWidget;

namespace qr {

class Alarm;
class Scheduler;

// One hold delay and one movement tolerance for every gesture of the program.
inline constexpr std::int64_t longPressDelayMillis = 500;
// The toolkit's usual touch slop, in logical pixels: a pointer that moves
// farther than this from where it went down is no longer a tap.
inline constexpr double gestureSlop = 18.0;

// Which drag a recogniser looks for (one kind per recogniser).
enum class DragKind { none, vertical, horizontal, free };

// One report of a drag. Positions are in the target widget's coordinates.
struct DragEvent {
    // Where the drag was recognised: the pointer position of the move that
    // took it past the slop (not where the pointer went down).
    QPointF start;
    QPointF position;
    // Movement since the previous report of this drag; zero at the start.
    // Along the drag's axis only for vertical and horizontal drags.
    QPointF delta;
    // position - start, along the drag's axis only for the axis kinds.
    QPointF offset;
};

// The program's one pointer-gesture recogniser: installed on a target widget,
// it reads the target's left-button mouse events (the press and what follows
// it during Qt's implicit grab) and reports taps, long presses, press/release
// pairs for keys and drags. Other buttons are left alone for the widgets and
// the navigator's back handling.
//
// Rules:
// - A tap is a release inside the target, within the slop of the press and,
//   when long presses are enabled, before the hold delay has passed (without
//   long presses a held press still ends in a tap).
// - A drag is never a tap: once a drag starts, the press reports no tap,
//   press-up or long press.
// - When the pointer passes the slop and this recogniser takes no drag for it
//   (wrong axis, or no drag enabled), the press is cancelled here and handed to
//   the nearest ancestor widget's recogniser, and the rest of the press is left
//   to propagate to the parents, so that a vertical drag over a row reaches the
//   scrolling list that holds it.
// - A drag that was possible but never started (the pointer went up within the
//   slop, a long press won, or the press was cancelled) reports onDragCancel,
//   as the toolkit reports an abandoned drag; it comes before the tap.
// - Cancelled: on a grab loss (QEvent::UngrabMouse, a popup taking the mouse),
//   when the target is hidden, when its window is blocked by a modal window,
//   and when the navigator's top route is no longer the one holding the target
//   (a dialog pushed over it; checked at the next pointer event and when the
//   hold delay passes), or by cancel(). With cancelOnLeave (keys), moving off
//   the target before a drag started cancels too: checked on every move, since
//   Qt defers Leave while the implicit grab lasts. After a cancellation the
//   rest of the press is swallowed.
//
// Callbacks may destroy the target (and so the recogniser).
class GestureRecogniser : public QObject {
    Q_OBJECT

public:
    struct Options {
        bool tap = false;
        bool longPress = false;
        // onPressDown / onPressUp / onPressCancel.
        bool press = false;
        DragKind drag = DragKind::none;
        bool cancelOnLeave = false;
    };

    // Installs itself on `target` and is owned by it. The hold delay runs on
    // `scheduler` (tests pass a manual one).
    GestureRecogniser(QWidget& target, Options options, Scheduler& scheduler);
    GestureRecogniser(QWidget& target, Options options);
    ~GestureRecogniser() override;

    QWidget* target() const { return target_; }
    const Options& options() const { return options_; }
    void setOptions(const Options& options);

    // Ends the current press as cancelled (nothing when none is running).
    void cancel();
    bool isTracking() const;

    // The positions are in the target's coordinates.
    std::function<void(QPointF at)> onTap;
    // When the hold delay passes with the pointer down within the slop.
    std::function<void(QPointF at)> onLongPress;
    // The release that ends a long press (anywhere).
    std::function<void(QPointF at)> onLongPressEnd;
    // A long press that was cancelled before its release.
    std::function<void()> onLongPressCancel;
    // At the pointer going down.
    std::function<void(QPointF at)> onPressDown;
    // At the release that completes the press: inside, within the slop, no
    // drag, not cancelled (after a long press too).
    std::function<void(QPointF at)> onPressUp;
    // The press will not complete (slop passed, drag started, left the key,
    // released outside, cancelled).
    std::function<void()> onPressCancel;
    std::function<void(const DragEvent&)> onDragStart;
    std::function<void(const DragEvent&)> onDragUpdate;
    std::function<void(const DragEvent&)> onDragEnd;
    std::function<void()> onDragCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { idle, possible, longPressed, dragging, ignoring, handedOver };

    bool onPress(QMouseEvent& event);
    bool onMove(QMouseEvent& event);
    bool onRelease(QMouseEvent& event);
    // The rest of a press that is no longer tracked: swallowed after a
    // cancellation, passed on to the parents after a hand-over.
    bool takeRest(QMouseEvent& event) const;
    // Past the slop with no drag taken: the decision for a press at `at`.
    bool onPastSlop(QPointF at);
    void onHoldPassed();
    // Takes over a press that a descendant's recogniser gave up, at `now`.
    void adopt(QPointF pressAt, QPointF now);
    void handOver(QPointF pressAt, QPointF now);
    bool stillInCharge() const;
    // A hint that the press may have lost the mouse: looked at once the
    // events in progress are over.
    void checkSoon();
    bool reportDrag(QPointF at, bool end);
    void startTracking();
    void stopTracking(Phase next);
    // Ends the running press with its cancel reports; `next` is ignoring (the
    // rest of the press is swallowed) or idle.
    void cancelWith(Phase next);

    QPointer<QWidget> target_;
    Options options_;
    Scheduler& scheduler_;
    std::unique_ptr<Alarm> hold_;
    QPointer<QWidget> watchedWindow_;
    Phase phase_ = Phase::idle;
    // A press taken over from a descendant: no press or tap reports.
    bool adopted_ = false;
    QPointF pressAt_;
    QPointF lastAt_;
    DragEvent drag_;
};

}  // namespace qr

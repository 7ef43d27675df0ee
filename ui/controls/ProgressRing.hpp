#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "device/base/Scheduler.hpp"

namespace qr {

// An indeterminate progress ring: an arc that grows, shrinks and turns for as
// long as the ring is shown. Its look is a function of the time since it
// started on its scheduler's clock, so a test that moves a manual clock sees
// an exact frame; frames are asked for on the same scheduler.
class ProgressRing : public QWidget {
    Q_OBJECT

public:
    // The toolkit's defaults: the theme's primary colour, a 4 px stroke and a
    // ring 36 px across.
    static constexpr qreal defaultStrokeWidth = 4.0;
    static constexpr int defaultDiameter = 36;
    // One grow-and-shrink of the arc, and one full turn of the whole ring.
    static constexpr std::int64_t arcCycleMillis = 1333;
    static constexpr std::int64_t turnMillis = 2222;
    static constexpr std::int64_t frameMillis = 16;

    explicit ProgressRing(QWidget* parent = nullptr, Scheduler& scheduler = Scheduler::system());
    ~ProgressRing() override;

    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }
    void setStrokeWidth(qreal width);
    qreal strokeWidth() const { return strokeWidth_; }
    // The ring's outer diameter; the widget takes it as its fixed size.
    void setDiameter(int diameter);
    int diameter() const { return diameter_; }

    // A stopped ring keeps the frame it was showing.
    void setRunning(bool running);
    bool isRunning() const { return running_; }

    // Time into the animation that the ring shows now.
    std::int64_t elapsedMillis() const;

    // Start angle and span of the arc at `elapsedMillis`, in degrees,
    // clockwise from twelve o'clock.
    struct Arc {
        qreal startDegrees;
        qreal spanDegrees;
    };
    static Arc arcAt(std::int64_t elapsedMillis);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleFrame();

    Scheduler& scheduler_;
    std::unique_ptr<Alarm> frame_;
    QColor colour_;
    qreal strokeWidth_ = defaultStrokeWidth;
    int diameter_ = defaultDiameter;
    bool running_ = true;
    std::int64_t startedAt_;
    // While stopped: the time into the animation that stays shown.
    std::int64_t frozenElapsed_ = 0;
};

}  // namespace qr

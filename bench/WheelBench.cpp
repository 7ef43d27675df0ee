// Main-thread time of one drag move over the colour wheel and over the
// temperature ring, offscreen: the pointer event through the gesture, the
// wheel's new colour or turn, and the repaint it asks for, until the frame is
// painted. The figure to read is median_ms (the median of single moves).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "ui/wheels/ColourWheel.hpp"
#include "ui/wheels/ColourWheelGestureArea.hpp"
#include "ui/wheels/ColourWheelThumbLayer.hpp"
#include "ui/wheels/SquarePicture.hpp"
#include "ui/wheels/TemperatureWheel.hpp"

namespace {

using qr::WheelView;

// Set when a run did not do what it measures (no frame painted, the wheel
// picture made again), so that a scripted run notices.
bool measuringWentWrong = false;

// Counts the frames painted over the thumb.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

void send(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target.mapTo(target.window(), at), target.mapToGlobal(at),
                      Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// A wheel of the largest size in a window of its own, a drag under way.
template <typename Wheel>
void dragMoves(benchmark::State& state) {
    QWidget window;
    window.resize(480, 480);
    auto* wheel = new Wheel(&window);
    wheel->setGeometry(WheelView::geometryFor(QRect(40, 40, 400, 400)));
    window.show();
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
    }
    PaintCounter counter;
    wheel->thumb().installEventFilter(&counter);
    QWidget& area = wheel->gestureArea();
    const QPointF centre(200, 200);
    send(area, QEvent::MouseButtonPress, centre + QPointF(0, -100), Qt::LeftButton);
    send(area, QEvent::MouseMove, centre + QPointF(0, -150), Qt::LeftButton);
    QApplication::processEvents();

    std::vector<double> millis;
    int step = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        ++step;
        // Round and round, in and out: every move a new colour and place.
        const double turn = 2 * std::numbers::pi * step / 97.0;
        const double distance = 60 + 120 * std::fabs(std::sin(step / 13.0));
        const QPointF at = centre + QPointF(distance * std::sin(turn), -distance * std::cos(turn));
        const int paintsBefore = counter.paints;
        timer.start();
        send(area, QEvent::MouseMove, at, Qt::LeftButton);
        for (int round = 0; round < 100 && counter.paints == paintsBefore; ++round) {
            QApplication::processEvents();
        }
        millis.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (counter.paints == paintsBefore) {
            measuringWentWrong = true;
        }
    }
    send(area, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    if (wheel->picture().renders() != 1) {
        measuringWentWrong = true;
    }
    std::sort(millis.begin(), millis.end());
    if (!millis.empty()) {
        state.counters["median_ms"] = millis[millis.size() / 2];
        state.counters["p95_ms"] = millis[millis.size() * 95 / 100];
    }
}

void colourWheelDragMove(benchmark::State& state) {
    dragMoves<qr::ColourWheel>(state);
}
void temperatureWheelDragMove(benchmark::State& state) {
    dragMoves<qr::TemperatureWheel>(state);
}

BENCHMARK(colourWheelDragMove)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(temperatureWheelDragMove)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return measuringWentWrong ? 1 : 0;
}

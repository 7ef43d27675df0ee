#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace qr::test {

// Runs this thread's event loop until `done` holds or `timeoutMillis` pass.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMillis = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMillis) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for a fixed time (to show that something does not happen).
inline void spinFor(int millis) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < millis) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace qr::test

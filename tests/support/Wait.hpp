#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace qr::test {

// How long a wait for something that should happen may take before the test
// fails. It only bounds a failure: a wait ends as soon as its condition holds,
// so it is long enough for a sanitizer build on a machine loaded many times
// over (peers in Node, TLS handshakes, the lab's namespaces).
inline constexpr int waitLimitMillis = 30000;

// Runs this thread's event loop until `done` holds or `timeoutMillis` pass.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMillis = waitLimitMillis) {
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

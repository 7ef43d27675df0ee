/*
 * Reports the process's memory once the watched window first paints, then quits. watch does
 * nothing unless the probe was enabled at construction. When enabled, it installs an
 * application-wide event filter. The first Paint event on any widget inside the watched window
 * sets reported_, so the report is queued only once.
 */
#include "app/StartupProbe.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <string>

namespace qr {

namespace {

// A "VmRSS:" or "VmHWM:" line of this process's status, in kilobytes.
long statusKilobytes(const std::string& field) {
    // Returns -1 when the file cannot be read or the field is absent. For "VmRSS:    12345 kB",
    // stol skips the spaces and stops at the blank before "kB", giving 12345.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(field.size()));
        }
    }
    return -1;
}

}  // namespace

// Only the value 1 enables the probe; an unset or non-numeric variable reads as 0.
StartupProbe::StartupProbe() : enabled_(qEnvironmentVariableIntValue("QR_STARTUP_PROBE") == 1) {}

void StartupProbe::watch(QWidget& window) {
    if (!enabled_) {
        return;
    }
    window_ = &window;
    QCoreApplication::instance()->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (!reported_ && event->type() == QEvent::Paint) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Child widgets paint on their own, so each widget is matched by its top-level window.
        if (widget != nullptr && widget->window() == window_) {
            reported_ = true;
            // After this frame has been painted and flushed.
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("first-frame rss-kb=%ld hwm-kb=%ld\n", statusKilobytes("VmRSS:"),
                                statusKilobytes("VmHWM:"));
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
    }
    // The event is always passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

}  // namespace qr

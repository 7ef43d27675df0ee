#pragma once

#include <QObject>

class QWidget;

namespace qr {

// For the start-up benchmark: with QR_STARTUP_PROBE=1 in the environment the
// program prints "first-frame rss-kb=<resident memory> hwm-kb=<its peak so
// far>" once the main window's first frame is painted, then quits. Otherwise
// it does nothing.
class StartupProbe : public QObject {
    Q_OBJECT

public:
    StartupProbe();
    void watch(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool enabled_;
    bool reported_ = false;
    QWidget* window_ = nullptr;
};

}  // namespace qr

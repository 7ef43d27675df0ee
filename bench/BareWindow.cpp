// The anchor of the start-up and memory benchmarks: what the toolkit itself
// costs. A bare Qt Widgets window of the program's size (1024 x 600) with
// nothing in it; with QR_STARTUP_PROBE=1 it reports its first painted frame
// as the program does and quits, otherwise it stays until it is ended.
//
//   bare_window

#include <QApplication>
#include <QWidget>

#include "app/StartupProbe.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    qr::StartupProbe probe;
    QWidget window;
    window.resize(1024, 600);
    window.show();
    probe.watch(window);
    return QApplication::exec();
}

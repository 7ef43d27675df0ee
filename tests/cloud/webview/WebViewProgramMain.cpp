// The program's side of the web view helper alone in a process of its own,
// for the tests that need the program to go: it opens a window of the helper
// on an address, writes the helper's process id as a line, and ends as the
// program does, its window and its facility going with it, once its input
// closes.
//
//   webview_program HELPER DATA_FOLDER ADDRESS

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>

#include "ui/webview/WebViewHelper.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s HELPER DATA_FOLDER ADDRESS\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    qr::WebViewHelperFacility facility(QString::fromLocal8Bit(argv[1]));
    qr::WebViewOptions options;
    options.dataFolder = argv[2];
    const std::unique_ptr<qr::WebViewWindow> window = facility.open(options);
    window->load(argv[3]);
    std::printf("%lld\n", static_cast<long long>(facility.helperProcessId()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

// The web view helper: the program's browser engine in a process of its own,
// started by the program with its end of a channel (WebViewHelperFacility).
// It shows the windows the program opens and ends with the channel.
//
//   quillon-remote-webview --channel <descriptor>

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "device/log/Log.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/webview/WebViewChannel.hpp"
#include "ui/webview/WebViewHost.hpp"

namespace {

// How long the helper may take to close its engine once its channel has
// ended; past that it goes at once, so that none is left behind a program
// that is gone.
constexpr std::chrono::seconds endingLimit(10);

// Qt's and the engine's messages share the program's output: each of their
// lines is escaped and marked as this process's, so that no text they quote
// can break a line or pass for one of the program's. One write for them all.
void printQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::string message = qFormatLogMessage(type, context, text).toStdString();
    if (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    std::string out;
    std::size_t start = 0;
    while (start <= message.size()) {
        std::size_t end = message.find('\n', start);
        if (end == std::string::npos) {
            end = message.size();
        }
        out += "quillon-remote-webview: ";
        out += qr::escapeControlCharacters(std::string_view(message).substr(start, end - start));
        out.push_back('\n');
        start = end + 1;
    }
    (void)!::write(STDERR_FILENO, out.data(), out.size());
}

}  // namespace

int main(int argc, char** argv) {
    int descriptor = -1;
    if (argc == 3 && std::strcmp(argv[1], "--channel") == 0) {
        const std::string_view text(argv[2]);
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), descriptor);
        if (error != std::errc() || end != text.data() + text.size()) {
            descriptor = -1;
        }
    }
    if (descriptor < 0) {
        std::fprintf(stderr,
                     "usage: %s --channel <descriptor>\n"
                     "(started by the program for its web view windows)\n",
                     argc > 0 ? argv[0] : "quillon-remote-webview");
        return 2;
    }

    qInstallMessageHandler(printQtMessage);
    // The engine shares its GL context with the windows', and asks for it
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Known by the program's name, as in the program.
    QCoreApplication::setApplicationName(QStringLiteral("quillon-remote"));
    // A closed window is no reason to end: the program says when.
    QApplication::setQuitOnLastWindowClosed(false);
    // The title bar's text in the program's font.
    qr::theme::applyAppFont();

    qr::WebViewChannel channel(descriptor);
    channel.onEnded = [] {
        QCoreApplication::quit();
        std::thread([] {
            std::this_thread::sleep_for(endingLimit);
            std::_Exit(3);
        }).detach();
    };
    int status = 0;
    {
        qr::WebViewHost host(channel);
        status = QApplication::exec();
        // Every page dialog's loop has returned with the main one.
        host.end();
    }
    return status;
}

// The web view helper: the program's browser engine in a process of its own,
// started by the program with its end of a channel (WebViewHelperFacility).
// It shows the windows the program opens and ends with the channel.
//
//   quillon-remote-webview --channel <descriptor>

#include <QApplication>
#include <QCoreApplication>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "ui/theme/Fonts.hpp"
#include "ui/webview/WebViewChannel.hpp"
#include "ui/webview/WebViewHost.hpp"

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

    // The engine shares its GL context with the windows', and asks for it
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The per-user folders hang on the program's name, as in the program.
    QCoreApplication::setApplicationName(QStringLiteral("quillon-remote"));
    // A closed window is no reason to end: the program says when.
    QApplication::setQuitOnLastWindowClosed(false);
    // The title bar's text in the program's font.
    qr::theme::applyAppFont();

    qr::WebViewChannel channel(descriptor);
    channel.onEnded = [] { QCoreApplication::quit(); };
    int status = 0;
    {
        qr::WebViewHost host(channel);
        status = QApplication::exec();
    }
    return status;
}

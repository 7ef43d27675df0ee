// The web view helper: the program's browser engine in a process of its own,
// started by the program with its end of a channel (WebViewHelperFacility).
// It shows the windows the program opens and ends with the channel.
//
//   quillon-remote-webview --channel <descriptor>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "device/log/Log.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/webview/WebViewChannel.hpp"
#include "ui/webview/WebViewHost.hpp"

#ifdef QR_WEBVIEW_HELPER_TEST_HOOKS
// Only the tests' copy of the helper has these (tests/cloud/webview), which
// its environment turns on: a main thread that gets busy, and an engine that
// is late to write its cookies.
namespace qr::helpertest {
void started();
void ending();
void ended();
}  // namespace qr::helpertest
#endif

namespace {

// How long the helper may take to close its engine once its channel has
// ended or the program has gone; past that it goes at once, so that none is
// left behind a program that is gone. A little longer than the 5 s the
// program gives an asked end before it kills the helper, so that a program
// still there has its say.
constexpr std::chrono::seconds endingLimit(6);

// Bounds this process's end from a thread of its own, so that neither a main
// thread that is busy or stuck in a call, nor one that never gets to read its
// channel's end, keeps the helper (and with it the engine's processes, which
// end with it) alive behind a program that has gone: endingLimit after the
// program went, or after the channel ended, the process goes.
class EndingBound {
public:
    // Watches the process that started this one: the program.
    EndingBound() : started_(::eventfd(0, EFD_CLOEXEC)) {
        const pid_t program = ::getppid();
        // A descriptor that turns readable once the program has ended; a
        // kernel older than 5.3 has none, and whether the program is still
        // this process's parent is looked at now and then instead.
        const int programEnd = static_cast<int>(::syscall(SYS_pidfd_open, program, 0));
        std::thread([program, programEnd, started = started_] {
            pollfd watched[2] = {{started, POLLIN, 0}, {programEnd, POLLIN, 0}};
            // Checked first: the program may have gone before its descriptor
            // was taken.
            while (::getppid() == program &&
                   ::poll(watched, 2, programEnd >= 0 ? -1 : 200) <= 0) {
            }
            std::this_thread::sleep_for(endingLimit);
            std::_Exit(3);
        }).detach();
    }
    EndingBound(const EndingBound&) = delete;
    EndingBound& operator=(const EndingBound&) = delete;

    // The channel has ended: the bound runs from now, unless it already
    // does.
    void start() {
        const std::uint64_t one = 1;
        (void)!::write(started_, &one, sizeof one);
    }

private:
    // Never closed: the thread may look at it up to the process's end.
    int started_;
};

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

    // Before the engine or Qt starts a thread of their own, and before
    // anything that may block this one.
    EndingBound bound;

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
#ifdef QR_WEBVIEW_HELPER_TEST_HOOKS
    qr::helpertest::started();
#endif

    qr::WebViewChannel channel(descriptor);
    channel.onEnded = [&bound] {
        QCoreApplication::quit();
        bound.start();
    };
    int status = 0;
    {
        qr::WebViewHost host(channel);
        status = QApplication::exec();
#ifdef QR_WEBVIEW_HELPER_TEST_HOOKS
        qr::helpertest::ending();
#endif
        // Every page dialog's loop has returned with the main one.
        host.end();
#ifdef QR_WEBVIEW_HELPER_TEST_HOOKS
        qr::helpertest::ended();
#endif
    }
    return status;
}

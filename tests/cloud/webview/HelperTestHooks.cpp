// The hooks of the tests' copy of the web view helper, each turned on by the
// environment the test starts the helper with:
//
//   QR_TEST_HELPER_BUSY=spin|block and QR_TEST_HELPER_BUSY_WHEN=PATH
//       once a file is at PATH, the main thread makes the file PATH.busy and
//       from then on spins, or waits in a call that never returns: it never
//       turns its event loop again.
//   QR_TEST_HELPER_COOKIE_SYNC_DELAY_MS=N
//       from the end of the main loop on, every sync of a cookie file to the
//       disk (its journal's among them) waits N ms first: the engine's last
//       write of the cookies comes late, as on a slow disk.
//   QR_TEST_HELPER_CUT_AFTER_END=1
//       the process ends as soon as the helper's end has returned, before the
//       engine shuts down, as one that the program (or its own bound) cuts
//       off there would: what the end did not wait for is lost.

#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

namespace {

std::atomic<int> cookieSyncDelayMillis{0};

bool isCookieFile(int descriptor) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0) {
        return false;
    }
    const std::string_view path(target, static_cast<std::size_t>(length));
    return path.ends_with("/Cookies") || path.ends_with("/Cookies-journal");
}

void delayCookieSync(int descriptor) {
    const int millis = cookieSyncDelayMillis.load();
    if (millis > 0 && isCookieFile(descriptor)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
    }
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The engine's database syncs its files through these; this executable's
// come before the C library's.
extern "C" int fdatasync(int descriptor) {
    static const auto next = real<int (*)(int)>("fdatasync");
    delayCookieSync(descriptor);
    return next(descriptor);
}

extern "C" int fsync(int descriptor) {
    static const auto next = real<int (*)(int)>("fsync");
    delayCookieSync(descriptor);
    return next(descriptor);
}

namespace qr::helpertest {

void started() {
    const QByteArray how = qgetenv("QR_TEST_HELPER_BUSY");
    const QString when = qEnvironmentVariable("QR_TEST_HELPER_BUSY_WHEN");
    if (how.isEmpty() || when.isEmpty()) {
        return;
    }
    auto* look = new QTimer(QCoreApplication::instance());
    QObject::connect(look, &QTimer::timeout, [how, when] {
        if (!QFileInfo::exists(when)) {
            return;
        }
        QFile busy(when + QStringLiteral(".busy"));
        (void)busy.open(QIODevice::WriteOnly);
        busy.close();
        if (how == "spin") {
            std::atomic<unsigned long> turns{0};
            for (;;) {
                turns.fetch_add(1, std::memory_order_relaxed);
            }
        }
        for (;;) {
            ::pause();
        }
    });
    look->start(20);
}

void ending() {
    cookieSyncDelayMillis = qEnvironmentVariableIntValue("QR_TEST_HELPER_COOKIE_SYNC_DELAY_MS");
}

void ended() {
    if (qEnvironmentVariableIsSet("QR_TEST_HELPER_CUT_AFTER_END")) {
        std::fflush(stderr);
        ::_exit(0);
    }
}

}  // namespace qr::helpertest

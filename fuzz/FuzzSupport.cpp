#include "fuzz/FuzzSupport.hpp"

#include <QtGlobal>

#include <cstdlib>

#include "device/log/DevLog.hpp"
#include "device/log/Log.hpp"

namespace qr::fuzz {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace qr::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Log lines would drown the fuzzer's own output and slow it down.
    qr::setLogSink([](std::string_view) {});
    qr::setDevLogSink([](const qr::DevLogRecord&) {});
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

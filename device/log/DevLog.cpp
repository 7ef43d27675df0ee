/*
 * Builds developer log records stamped with wall-clock milliseconds and a process-wide sequence
 * number, then passes each to the sink installed by setDevLogSink or, if none is installed, prints
 * it to standard error. The sink is held in an atomic shared pointer, so devLog and setDevLogSink
 * can run on different threads.
 */
#include "device/log/DevLog.hpp"

#include "device/log/Log.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qr {
namespace {

std::atomic<std::shared_ptr<const DevLogSink>>& sinkSlot() {
    static std::atomic<std::shared_ptr<const DevLogSink>> slot;
    return slot;
}

std::atomic<std::uint64_t> nextSequence{1};

void printToStderr(const DevLogRecord& record) {
    // The variable is read once, on the first record that reaches this point, so setting it later
    // has no effect.
    static const bool enabled = std::getenv("QUILLON_DEV_LOG") != nullptr;
    if (!enabled) {
        return;
    }
    // Escaped as the console lines are: the messages carry controller texts.
    const std::string source = escapeControlCharacters(record.source);
    const std::string message = escapeControlCharacters(record.message);
    std::fprintf(stderr, "D %lld #%llu [%s] %s\n", static_cast<long long>(record.timeMillis),
                 static_cast<unsigned long long>(record.sequence), source.c_str(), message.c_str());
}

}  // namespace

void devLog(std::string_view source, std::string_view message) {
    DevLogRecord record;
    record.timeMillis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // fetch_add returns the old value, so the first record is #1; two threads can still deliver #6
    // before #5.
    record.sequence = nextSequence.fetch_add(1);
    record.source = source;
    record.message = message;
    auto sink = sinkSlot().load();
    if (sink) {
        (*sink)(record);
    } else {
        printToStderr(record);
    }
}

void setDevLogSink(DevLogSink sink) {
    if (sink) {
        sinkSlot().store(std::make_shared<const DevLogSink>(std::move(sink)));
    } else {
        sinkSlot().store(nullptr);
    }
}

}  // namespace qr

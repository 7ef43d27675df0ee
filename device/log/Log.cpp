#include "device/log/Log.hpp"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qr {
namespace {

std::atomic<std::shared_ptr<const LogSink>>& sinkSlot() {
    static std::atomic<std::shared_ptr<const LogSink>> slot;
    return slot;
}

void emit(const std::string& line) {
    auto sink = sinkSlot().load();
    if (sink) {
        (*sink)(line);
        return;
    }
    // A single locked write per line keeps lines of the two contexts whole.
    std::string withEnd = line;
    withEnd.push_back('\n');
    flockfile(stdout);
    std::fwrite(withEnd.data(), 1, withEnd.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

std::string line(char mark, std::string_view tag, std::string_view message) {
    std::string out;
    out.reserve(tag.size() + message.size() + 8);
    out.push_back(mark);
    out.push_back(' ');
    out.append(tag);
    out.append(" : ");
    out.append(message);
    return out;
}

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> pretty(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && pretty ? std::string(pretty.get()) : std::string(name);
}

}  // namespace

void setLogSink(LogSink sink) {
    if (sink) {
        sinkSlot().store(std::make_shared<const LogSink>(std::move(sink)));
    } else {
        sinkSlot().store(nullptr);
    }
}

void logInfo(std::string_view tag, std::string_view message) {
    emit(line('I', tag, message));
}

void logError(std::string_view tag, std::string_view message) {
    emit(line('E', tag, message) + " ");
}

void logError(std::string_view tag, std::string_view message, std::string_view error) {
    std::string out = line('E', tag, message);
    out.push_back(' ');
    out.append(error);
    emit(out);
}

void logError(std::string_view tag, std::string_view message, const std::exception& error) {
    logError(tag, message, errorText(error));
}

std::string errorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return own->textForm();
    }
    return demangle(typeid(error).name()) + ": " + error.what();
}

}  // namespace qr

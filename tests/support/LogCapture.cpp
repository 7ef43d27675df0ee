/*
 * Installs process-wide sinks for console lines and developer-log records while the object lives;
 * both sinks append under one mutex, and the sinks are removed again on destruction.
 */
#include "support/LogCapture.hpp"

#include <utility>

#include "device/log/Log.hpp"

namespace qr::test {

LogCapture::LogCapture() {
    setLogSink([this](std::string_view line) {
        // The observer is copied under the lock but called after it is released, so an observer
        // may call lines() or contains() without deadlocking on mutex_.
        std::function<void(const std::string&)> observer;
        {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
            observer = observer_;
        }
        if (observer) {
            observer(std::string(line));
        }
    });
    setDevLogSink([this](const DevLogRecord& record) {
        std::lock_guard lock(mutex_);
        devRecords_.push_back(record);
    });
}

LogCapture::~LogCapture() {
    // Empty sinks are installed so that no later log call reaches this destroyed object.
    setLogSink({});
    setDevLogSink({});
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<DevLogRecord> LogCapture::devRecords() const {
    std::lock_guard lock(mutex_);
    return devRecords_;
}

void LogCapture::setLineObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

bool LogCapture::contains(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
        if (line.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace qr::test

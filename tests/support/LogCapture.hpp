#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/log/DevLog.hpp"

namespace qr::test {

// Captures console log lines and developer-log records while in scope.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    std::vector<DevLogRecord> devRecords() const;
    bool contains(const std::string& fragment) const;
    // Called with every line from now on, on the thread that logs it, as it
    // is logged: a test acts at the very moment the code under test reports.
    void setLineObserver(std::function<void(const std::string&)> observer);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<DevLogRecord> devRecords_;
    std::function<void(const std::string&)> observer_;
};

}  // namespace qr::test

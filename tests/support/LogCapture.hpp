#pragma once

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

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<DevLogRecord> devRecords_;
};

}  // namespace qr::test

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qr {

// The developer's diagnostic log: records with a time stamp, a running sequence
// number and a source name. Separate from the console lines; by default the
// records go to standard error only when QUILLON_DEV_LOG is set.
struct DevLogRecord {
    std::int64_t timeMillis = 0;
    std::uint64_t sequence = 0;
    std::string source;
    std::string message;
};

using DevLogSink = std::function<void(const DevLogRecord&)>;

void devLog(std::string_view source, std::string_view message);

// Replaces where records go (tests capture them); an empty sink restores the default.
void setDevLogSink(DevLogSink sink);

}  // namespace qr

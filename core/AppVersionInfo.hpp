#pragma once

#include <functional>
#include <optional>
#include <string>

#include "device/base/LivenessGuard.hpp"

namespace qr {

// The version and build number that the build embedded, for the settings
// page. Read after the constructor has returned, on a later turn of the event
// loop; both stay none until then, and for ever when the build gave none.
class AppVersionInfo {
public:
    struct Texts {
        std::optional<std::string> version;
        std::optional<std::string> buildNumber;
    };
    using Reader = std::function<Texts()>;

    // What this build embedded: an empty text counts as none.
    static Texts embedded();

    explicit AppVersionInfo(Reader reader = embedded);
    AppVersionInfo(const AppVersionInfo&) = delete;
    AppVersionInfo& operator=(const AppVersionInfo&) = delete;

    const std::optional<std::string>& version() const { return texts_.version; }
    const std::optional<std::string>& buildNumber() const { return texts_.buildNumber; }
    bool read() const { return read_; }

private:
    Texts texts_;
    bool read_ = false;
    LivenessGuard alive_;
};

}  // namespace qr

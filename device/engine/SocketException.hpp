#pragma once

#include <string>

#include "device/log/Log.hpp"

namespace qr {

// A failure of a link (dropped, idle, not open). The engine ends the
// connection on it without reporting an error event to the user.
class SocketException : public Error {
public:
    explicit SocketException(std::string message) : Error("SocketException", std::move(message)) {}
};

}  // namespace qr

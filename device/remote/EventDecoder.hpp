#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/log/Log.hpp"
#include "device/remote/RemoteEvents.hpp"
#include "device/remote/WebSocketIOMessage.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

// A remote event's argument did not have the shape its name promises.
class EventFormatException : public Error {
public:
    explicit EventFormatException(std::string message)
        : Error("FormatException", std::move(message)) {}
};

// Turns the messages of the cloud link into typed events. Stateless; runs on
// the worker thread.
class EventDecoder {
public:
    // The event of one message, or none. Names we do not know or have no use
    // for give none silently; a malformed argument of a known event logs one
    // line and gives none, so the caller simply goes on with the next message.
    static RemoteEventPtr decode(const WebSocketIOMessage& message);
};

// The zones of a zone list as the agent sends it (zones without pages, each
// with its scenes), or none when anything in it is malformed. Logs nothing.
std::optional<std::vector<Zone>> readRemoteZones(const Json& zones);

}  // namespace qr

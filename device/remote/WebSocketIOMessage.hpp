#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qr {

// JSON of the remote protocol. Key order is part of the protocol (request
// payloads are written in a fixed order, and some events list entries by the
// order of an object's keys), so objects keep their insertion order.
using Json = nlohmann::ordered_json;

// One Socket.IO message in either direction: the event name and its single
// argument (none when the event carries no argument).
struct WebSocketIOMessage {
    std::string event;
    std::optional<Json> data;

    friend bool operator==(const WebSocketIOMessage&, const WebSocketIOMessage&) = default;
};

}  // namespace qr

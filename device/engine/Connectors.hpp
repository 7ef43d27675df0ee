#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/base/EnumClass.hpp"
#include "device/base/LivenessGuard.hpp"
#include "device/engine/ElapsedTimer.hpp"
#include "device/model/Device.hpp"
#include "device/protocol/RXMessages.hpp"
#include "device/remote/RemoteEvents.hpp"

namespace qr {

class RemoteAgentProcessor;

class ConnectorState : public EnumClass<ConnectorState> {
public:
    enum Value : int { start, awaitingSalt, awaitingAuth };
    QR_ENUM_VALUE_MEMBERS(ConnectorState)

    static constexpr std::string_view typeName = "ConnectorState";
    static constexpr std::array<std::string_view, 3> valueNames{"start", "awaitingSalt",
                                                                "awaitingAuth"};
};

// Connects a local device: a UDP device at once (a Brond 1 once its password
// matched), a TCP device once its link is up and, where the device needs it,
// after the salted login. Every wait has a 10 s deadline.
class Connector {
public:
    static constexpr std::int64_t replyDeadlineMillis = 10000;

    Connector(RemoteAgentProcessor& processor, std::unique_ptr<Device> device,
              std::optional<std::string> password);
    ~Connector();
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // One pass: the oldest received message, or none.
    void step(const RXMessagePtr& message);

private:
    void connect();
    void checkBrond1Password();
    void requestSalt();
    void onSalt(const RXMessagePtr& message);
    void onAuthentication(const RXMessagePtr& message);
    void onConnected();
    void fail(const std::exception& error);

    RemoteAgentProcessor& processor_;
    std::unique_ptr<Device> device_;
    std::optional<std::string> password_;
    ConnectorState state_ = ConnectorState::start;
    ElapsedTimer timer_;
    bool started_ = false;
    bool awaitingBrond1Record_ = false;
    LivenessGuard alive_;
};

class CloudConnectorState : public EnumClass<CloudConnectorState> {
public:
    enum Value : int { start, awaitingRemoteStart };
    QR_ENUM_VALUE_MEMBERS(CloudConnectorState)

    static constexpr std::string_view typeName = "CloudConnectorState";
    static constexpr std::array<std::string_view, 2> valueNames{"start", "awaitingRemoteStart"};
};

// Connects a cloud device: opens its Socket.IO link, asks the remote agent to
// start remote control and waits (10 s at most) for the start reply.
class CloudConnector {
public:
    static constexpr std::int64_t replyDeadlineMillis = 10000;

    CloudConnector(RemoteAgentProcessor& processor, std::unique_ptr<Device> device, std::string url,
                   std::string path, std::string token);
    // One pass: the oldest decoded remote event, or none.
    void step(const RemoteEventPtr& event);

private:
    void connect();
    void requestRemoteStart();
    void onRemoteEvent(const RemoteEventPtr& event);
    void onStarted();

    RemoteAgentProcessor& processor_;
    std::unique_ptr<Device> device_;
    std::string url_;
    std::string path_;
    std::string token_;
    CloudConnectorState state_ = CloudConnectorState::start;
    ElapsedTimer timer_;
    bool started_ = false;
    std::vector<RemoteEventPtr> queuedEvents_;
};

}  // namespace qr

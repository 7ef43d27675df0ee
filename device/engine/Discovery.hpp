#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/base/EnumClass.hpp"
#include "device/base/LivenessGuard.hpp"
#include "device/engine/ElapsedTimer.hpp"
#include "device/model/Device.hpp"
#include "device/model/DeviceClasses.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {

class RemoteAgentProcessor;

// Broadcasts the three poll packets every 500 ms for a 5 s window.
class Poller {
public:
    static constexpr std::int64_t windowMillis = 5000;
    static constexpr std::int64_t roundMillis = 500;

    explicit Poller(RemoteAgentProcessor& processor);
    void step();

private:
    void finish();

    RemoteAgentProcessor& processor_;
    ElapsedTimer window_;
    ElapsedTimer broadcastTimer_;
    std::vector<Bytes> pollPackets_;
};

class ProberState : public EnumClass<ProberState> {
public:
    enum Value : int { start, awaitingPollResponse };
    QR_ENUM_VALUE_MEMBERS(ProberState)

    static constexpr std::string_view typeName = "ProberState";
    static constexpr std::array<std::string_view, 2> valueNames{"start", "awaitingPollResponse"};
};

// Checks one address given by the user: a TCP link on each port in turn, one
// poll over it, and the reply made into a device.
class Prober {
public:
    // How long a connected probe waits for the device's poll reply.
    static constexpr std::int64_t replyDeadlineMillis = 10000;

    Prober(RemoteAgentProcessor& processor, Ipv4Address address, std::vector<std::uint16_t> ports);
    ~Prober();
    void step(const RXMessagePtr& message);

private:
    void probe();
    void tryPort();
    void onPollReply(const RXMessagePtr& message);
    // Reports the end of the probe and removes it: nothing of this prober may
    // be touched afterwards.
    void finish();

    RemoteAgentProcessor& processor_;
    Ipv4Address address_;
    std::vector<std::uint16_t> ports_;
    ProberState state_ = ProberState::start;
    bool started_ = false;
    std::size_t nextPort_ = 0;
    std::optional<std::string> lastFailure_;
    ElapsedTimer replyTimer_;
    LivenessGuard alive_;
};

// The controllers found by polling, one per address, in the order found.
class DiscoveredDevices {
public:
    explicit DiscoveredDevices(RemoteAgentProcessor& processor) : processor_(processor) {}

    void onRXMessage(const RXMessage& message);
    void reset(const Device* device);
    void publish(const Device* newDevice);

    static std::unique_ptr<Device> deviceFromPollReply(const RXMessage& message);

    // The discovered Brond 1 with that serial, if any.
    const Brond1Device* findBrond1BySerial(std::int64_t serial) const;

private:
    RemoteAgentProcessor& processor_;
    std::vector<std::unique_ptr<Device>> devices_;
};

}  // namespace qr

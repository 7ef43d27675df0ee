/*
 * Finds controllers on the network, driven by the processor's loop calling each step. Poller
 * broadcasts fixed poll packets in rounds during a window, then removes itself and reports
 * pollingFinished. Prober tries TCP ports of one address in turn, sends one poll over the first
 * link that connects and turns the reply into a probed device. DiscoveredDevices turns datagram
 * poll replies into devices of the selected set, keeps one per address, and posts a snapshot of
 * the whole list to the main side on each change.
 */
#include "device/engine/Discovery.hpp"

#include <algorithm>

#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceCreator.hpp"

namespace qr {

Poller::Poller(RemoteAgentProcessor& processor)
    : processor_(processor),
      window_(ElapsedTimer::startedNow(processor.clock())),
      broadcastTimer_(ElapsedTimer::createdElapsed(processor.clock())) {}

void Poller::step() {
    // finish is passed for the window's end, and the last lambda drives the broadcast rounds, each
    // sending every cached packet.
    window_.runIfElapsed(
        windowMillis, [this] { finish(); }, false,
        [this] {
            broadcastTimer_.runEvery(roundMillis, [this] {
                if (pollPackets_.empty()) {
                    // Encoded once, at the first round, and the same bytes reused.
                    for (DeviceIdentifier id :
                         {DeviceIdentifier::brondU1, DeviceIdentifier::talvo7B,
                          DeviceIdentifier::korvAll}) {
                        pollPackets_.push_back(PollTXMessage(id).encode());
                    }
                }
                for (const Bytes& packet : pollPackets_) {
                    processor_.udp().broadcast(packet);
                }
            });
        });
}

void Poller::finish() {
    RemoteAgentProcessor& processor = processor_;
    // processor_ is copied first because removePoller destroys this poller, so the event is sent
    // through the local reference.
    processor.removePoller();  // destroys this poller
    processor.sendEvent(Event::pollingFinished);
}

Prober::Prober(RemoteAgentProcessor& processor, Ipv4Address address,
               std::vector<std::uint16_t> ports)
    : processor_(processor),
      address_(address),
      ports_(std::move(ports)),
      replyTimer_(ElapsedTimer::startedNow(processor.clock())) {}

Prober::~Prober() = default;

void Prober::step(const RXMessagePtr& message) {
    if (state_ == ProberState::start) {
        if (!started_) {
            started_ = true;
            probe();
        }
    } else {
        onPollReply(message);
    }
}

void Prober::probe() {
    processor_.sendEvent(Event::probingStarted);
    tryPort();
}

void Prober::tryPort() {
    // All ports failed: the last failure text is copied before finish destroys the prober.
    // probingFinished goes out before the communication error that carries that text.
    if (nextPort_ >= ports_.size()) {
        RemoteAgentProcessor& processor = processor_;
        const std::optional<std::string> failure = lastFailure_;
        finish();  // destroys this prober
        processor.sendEvent(Event::fromResponseStatus(ResponseStatus::communicationError),
                            std::nullopt, failure);
        return;
    }
    // The index moves on before connecting, so a failed attempt's tryPort takes the next port. For
    // ports {80, 8080}, both failing, the second failure finds nextPort_ 2 and ends the probe.
    const std::uint16_t port = ports_[nextPort_++];
    // A probe dropped meanwhile hears nothing more.
    processor_.tcp().connect(
        address_, port, std::nullopt, alive_.guard([this](std::exception_ptr error) {
            if (!error) {
                // Once connected, one korvAll poll is sent and the 10 s reply wait starts.
                processor_.tcp().sendData(PollTXMessage(DeviceIdentifier::korvAll).encode());
                state_ = ProberState::awaitingPollResponse;
                replyTimer_.restart();
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                lastFailure_ = errorText(failure);
            } catch (...) {
                // A non-standard exception clears the text, so an earlier port's message is not
                // reported for it.
                lastFailure_.reset();
            }
            tryPort();
        }));
}

void Prober::onPollReply(const RXMessagePtr& message) {
    // Only the probed link answers a probe: a datagram carries a sender, and
    // any host on the network may send one.
    const auto* reply = rxMessageAs<PollReplyRXMessage>(message.get());
    // Anything but a poll reply over the link only checks the deadline; a timeout logs, removes
    // the prober and reports errorTimeout.
    if (!reply || reply->senderAddress()) {
        replyTimer_.runIfElapsed(replyDeadlineMillis, [this] {
            RemoteAgentProcessor& processor = processor_;
            const std::string text = "Timed out waiting for poll reply";
            logError("RemoteAgentProcessor", text);
            finish();  // destroys this prober
            processor.sendEvent(Event::errorTimeout, text);
        });
        return;
    }
    auto device = DeviceCreator::createDevice(
        reply->deviceIdentifier(), reply->firmwareVersion(), reply->name(), reply->serial(),
        address_, {.port = reply->tcpPort(), .receivingInterface = reply->receivingInterface()});
    // createDevice may give none; the probe then finishes without a probedDevice event.
    if (device) {
        processor_.sendEvent(Event::probedDevice, std::nullopt, std::nullopt, device.get());
    }
    finish();  // destroys this prober
}

void Prober::finish() {
    RemoteAgentProcessor& processor = processor_;
    processor.sendEvent(Event::probingFinished);
    // The processor is set back to disconnected before removeProber destroys this prober.
    processor.setState(ProcessorState::disconnected);
    processor.removeProber();  // destroys this prober
}

std::unique_ptr<Device> DiscoveredDevices::deviceFromPollReply(const RXMessage& message) {
    // Only datagram replies carry a sender, so replies over a TCP link never add a device here.
    if (!message.senderAddress()) {
        return nullptr;
    }
    return visitRX<std::unique_ptr<Device>>(
        message,
        [](const Brond1PollReplyRXMessage& brond) {
            // A Brond 1 reply brings the device password and no port, unlike other poll replies.
            return DeviceCreator::createDevice(brond.deviceIdentifier(), brond.firmwareVersion(),
                                               brond.name(), brond.serial(), *brond.senderAddress(),
                                               {.receivingInterface = brond.receivingInterface(),
                                                .devicePassword = brond.devicePassword()});
        },
        [](const PollReplyRXMessage& reply) {
            return DeviceCreator::createDevice(
                reply.deviceIdentifier(), reply.firmwareVersion(), reply.name(), reply.serial(),
                *reply.senderAddress(),
                {.port = reply.tcpPort(), .receivingInterface = reply.receivingInterface()});
        });
}

void DiscoveredDevices::onRXMessage(const RXMessage& message) {
    std::unique_ptr<Device> device = deviceFromPollReply(message);
    // Devices outside the selected set are dropped, and a second reply from an address already
    // listed keeps the first device.
    if (!device || !device->type().belongsTo(processor_.selectedDeviceSet())) {
        return;
    }
    const Ipv4Address address = device->address();
    if (std::any_of(devices_.begin(), devices_.end(),
                    [address](const auto& known) { return known->address() == address; })) {
        return;
    }
    devices_.push_back(std::move(device));
    publish(devices_.back().get());
}

const Brond1Device* DiscoveredDevices::findBrond1BySerial(std::int64_t serial) const {
    for (const auto& known : devices_) {
        const auto* brond = dynamic_cast<const Brond1Device*>(known.get());
        if (brond && brond->serial() == serial) {
            return brond;
        }
    }
    return nullptr;
}

void DiscoveredDevices::reset(const Device* device) {
    devices_.clear();
    if (device) {
        // A clone is kept, so the list starts with that device; publish(nullptr) marks no device
        // as new.
        devices_.push_back(device->clone());
    }
    publish(nullptr);
}

void DiscoveredDevices::publish(const Device* newDevice) {
    std::vector<const Device*> all;
    all.reserve(devices_.size());
    for (const auto& known : devices_) {
        all.push_back(known.get());
    }
    // The posted message carries pointers to every listed device, plus the one just added or null.
    processor_.postToMain(std::make_shared<DeviceListWorkerMessage>(all, newDevice));
}

}  // namespace qr

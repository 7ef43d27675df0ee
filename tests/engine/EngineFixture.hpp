#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "device/engine/EngineWorker.hpp"
#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/Lab.hpp"
#include "support/LogCapture.hpp"
#include "support/ManualScheduler.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"

namespace qr::test {

inline const std::string kLabLoginKey = "LabKey-01234567";

// The real engine in its worker and the main side's end of the worker link,
// as the controller agent holds it. A fixture that tests deadlines calls
// useManualTime() in its constructor: the engine then runs on a clock that
// only the test moves.
class WorkerLink : public ::testing::Test {
protected:
    std::vector<WorkerMessagePtr> received;
    ReceivePort port{[this](const WorkerMessagePtr& m) { received.push_back(m); }};
    std::unique_ptr<ManualScheduler> manualTime;
    std::unique_ptr<EngineWorker> worker;
    WorkerPort toWorker;

    void useManualTime() { manualTime = std::make_unique<ManualScheduler>(); }

    void SetUp() override {
        worker = manualTime ? EngineWorker::spawn(port.sendPort(), *manualTime)
                            : EngineWorker::spawn(port.sendPort());
        ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
        const auto* first = dynamic_cast<const PortWorkerMessage*>(received.front().get());
        ASSERT_NE(first, nullptr) << "the worker's own port comes first";
        toWorker = first->port;
        received.clear();
    }

    void TearDown() override { worker.reset(); }

    void post(WorkerMessagePtr message) { toWorker.post(std::move(message)); }

    template <typename M, typename... Args>
    void post(Args&&... args) {
        toWorker.post(std::make_shared<M>(std::forward<Args>(args)...));
    }

    template <typename M>
    std::vector<const M*> messagesOf() const {
        std::vector<const M*> out;
        for (const auto& m : received) {
            if (const auto* typed = dynamic_cast<const M*>(m.get())) {
                out.push_back(typed);
            }
        }
        return out;
    }

    std::vector<const EventWorkerMessage*> eventMessages() const {
        return messagesOf<EventWorkerMessage>();
    }

    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto* e : eventMessages()) {
            out.push_back(e->event.text());
        }
        return out;
    }

    bool hasEvent(Event::Value event) const {
        const std::string name = Event(event).text();
        for (const auto& e : events()) {
            if (e == name) {
                return true;
            }
        }
        return false;
    }

    bool waitForEvent(Event::Value event, int timeoutMillis = waitLimitMillis) {
        return waitUntil([&] { return hasEvent(event); }, timeoutMillis);
    }

    ProcessorState state() {
        ProcessorState out = ProcessorState::shutdown;
        worker->inspect([&](RemoteAgentProcessor& p) { out = p.state(); });
        return out;
    }

    std::uint64_t passes() {
        std::uint64_t n = 0;
        worker->inspect([&](RemoteAgentProcessor& p) { n = p.passCount(); });
        return n;
    }

    // Everything the worker had to do so far is done (no pass is due any
    // more), and what it posted has reached this side.
    void settle() {
        waitUntil([&] {
            bool due = false;
            worker->inspect([&](RemoteAgentProcessor& p) {
                const auto next = p.nextPassAt();
                due = next && *next <= p.clock().nowMillis();
            });
            return !due;
        });
        QCoreApplication::processEvents();
    }

    // Moves the engine's clock (manual time only) and lets the worker run
    // what came due: the alarms are posted to it before the settling call.
    void advance(std::int64_t millis) {
        manualTime->advance(millis);
        settle();
    }

    // Moves the clock in steps until `event` was reported; how far it moved,
    // or none when `limitMillis` passed first.
    std::optional<std::int64_t> advanceUntil(Event::Value event, std::int64_t stepMillis,
                                             std::int64_t limitMillis) {
        for (std::int64_t moved = 0; moved <= limitMillis; moved += stepMillis) {
            if (hasEvent(event)) {
                return moved;
            }
            advance(stepMillis);
        }
        return std::nullopt;
    }

    // Lets something arrive from outside (a datagram, a frame) that wakes the
    // engine, and waits for the pass it brings (on manual time no other pass
    // runs meanwhile).
    template <typename Send>
    void deliver(Send send) {
        const std::uint64_t before = passes();
        send();
        ASSERT_TRUE(waitUntil([&] { return passes() > before; }));
        settle();
    }
};

// The worker link with one lab host (a simulated controller goes on it) and
// the login key of the lab's controllers.
class EngineLab : public WorkerLink {
protected:
    LabHost host{1};
    LogCapture log;

    void SetUp() override {
        ASSERT_TRUE(LoginKey::set(kLabLoginKey));
        WorkerLink::SetUp();
    }

    void TearDown() override {
        WorkerLink::TearDown();
        LoginKey::set(std::nullopt);
    }

    // A device record of the simulated controller as discovery would make it.
    std::unique_ptr<Device> simDevice(const SimIdentity& identity, Ipv4Address address) {
        return DeviceCreator::createDevice(
            identity.identifier, identity.firmwareVersion, identity.name, identity.serial, address,
            {.port = identity.tcpPort,
             .devicePassword = identity.identifier == DeviceIdentifier::brondU1
                                   ? std::optional<std::string>(identity.devicePassword)
                                   : std::nullopt});
    }

    // Connects `device` with `password` and waits for deviceConnected.
    void connect(const Device& device, std::optional<std::string> password = std::nullopt) {
        post<ConnectLocalWorkerMessage>(device, password);
        ASSERT_TRUE(waitForEvent(Event::deviceConnected)) << ::testing::PrintToString(events());
    }
};

inline std::chrono::milliseconds ms(int n) {
    return std::chrono::milliseconds(n);
}

}  // namespace qr::test

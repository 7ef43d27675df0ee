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
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"

namespace qr::test {

inline const std::string kLabLoginKey = "LabKey-01234567";

// The real engine in its worker and the main side's end of the worker link,
// as the controller agent holds it.
class WorkerLink : public ::testing::Test {
protected:
    std::vector<WorkerMessagePtr> received;
    ReceivePort port{[this](const WorkerMessagePtr& m) { received.push_back(m); }};
    std::unique_ptr<EngineWorker> worker;
    WorkerPort toWorker;

    void SetUp() override {
        worker = EngineWorker::spawn(port.sendPort());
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

    bool waitForEvent(Event::Value event, int timeoutMillis = 8000) {
        const std::string name = Event(event).text();
        return waitUntil(
            [&] {
                for (const auto& e : events()) {
                    if (e == name) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMillis);
    }

    ProcessorState state() {
        ProcessorState out = ProcessorState::shutdown;
        worker->inspect([&](RemoteAgentProcessor& p) { out = p.state(); });
        return out;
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

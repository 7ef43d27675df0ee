#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "core/AppStateNotifiers.hpp"
#include "core/ControllerRemoteAgent.hpp"
#include "device/engine/EngineWorker.hpp"
#include "device/engine/WorkerPort.hpp"
#include "device/model/DeviceCreator.hpp"

namespace qr::test {

// A message of the test's own, posted into the capture port to show where in
// the stream of the agent's posts something happened.
class MarkerMessage final : public WorkerMessage {
public:
    explicit MarkerMessage(std::string labelIn) : label(std::move(labelIn)) {}
    std::string text() const override { return "marker " + label; }
    const std::string label;
};

// A device "Stage", serial 4242, at 10.0.0.9.
inline std::unique_ptr<Device> createDevice(DeviceIdentifier identifier, int firmwareVersion = 7,
                                            DeviceCreationOptions options = {.port = 2431}) {
    auto device = DeviceCreator::createDevice(identifier, firmwareVersion, "Stage", 4242,
                                              Ipv4Address(10, 0, 0, 9), std::move(options));
    EXPECT_NE(device, nullptr) << identifier.text();
    return device;
}

// The controller agent without a worker: a spawner that keeps the agent's own
// port, and a capture port standing in for the worker's. Every test gets a
// fresh application object, so that a test may also run without one.
class AgentHarness : public ::testing::Test {
protected:
    static int& argc() {
        static int n = 1;
        return n;
    }
    static char** argv() {
        static char name[] = "core_tests";
        static char* args[] = {name, nullptr};
        return args;
    }

    std::unique_ptr<QCoreApplication> app{std::make_unique<QCoreApplication>(argc(), argv())};
    AppStateNotifiers notifiers;
    std::vector<WorkerMessagePtr> posted;
    ReceivePort capture{[this](const WorkerMessagePtr& m) { posted.push_back(m); }};
    WorkerPort agentPort;
    int spawns = 0;

    WorkerSpawner fakeSpawner() {
        return [this](WorkerPort mainPort) {
            ++spawns;
            agentPort = std::move(mainPort);
            return std::unique_ptr<EngineWorker>();
        };
    }

    // Delivers everything posted so far, on both ports.
    static void drain() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
        }
    }

    // Starts the agent and hands it the capture port as the worker's.
    void link(RemoteAgent& agent) {
        agent.start();
        ASSERT_TRUE(agentPort.isOpen());
        agentPort.post(std::make_shared<PortWorkerMessage>(capture.sendPort()));
        drain();
        ASSERT_TRUE(agent.isLinked());
    }

    // As the worker reports a connection.
    void report(Event event, const Device* device = nullptr) {
        agentPort.post(std::make_shared<EventWorkerMessage>(event, device));
        drain();
    }

    std::vector<std::string> postedTexts() const {
        std::vector<std::string> out;
        for (const auto& m : posted) {
            out.push_back(m->text());
        }
        return out;
    }

    static std::unique_ptr<Device> makeDevice(DeviceIdentifier identifier,
                                              DeviceCreationOptions options = {.port = 2431}) {
        return createDevice(identifier, 7, std::move(options));
    }
    static std::unique_ptr<Device> makeCloudDevice() {
        return makeDevice(DeviceIdentifier::talvo11A,
                          {.port = std::nullopt, .remote = true, .remoteId = "cloud-1"});
    }
};

}  // namespace qr::test

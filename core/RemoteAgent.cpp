#include "core/RemoteAgent.hpp"

#include <QCoreApplication>

#include "device/engine/EngineWorker.hpp"
#include "device/log/Log.hpp"
#include "device/remote/RemoteEvents.hpp"

namespace qr {
namespace {

constexpr const char* tag = "RemoteAgent";

// The main side holds its own copies: the worker's are read-only and the
// screens' actions change a device's panel state.
DevicePtr ownCopy(const DeviceCopy& device) {
    return device ? DevicePtr(device->clone()) : nullptr;
}

std::string orNull(const std::optional<std::string>& text) {
    return text ? *text : std::string("null");
}

}  // namespace

RemoteAgent::RemoteAgent(DeviceSet deviceSet, bool selected, WorkerSpawner spawner)
    : deviceSet_(deviceSet), selected_(selected), spawner_(std::move(spawner)) {
    receivePort_ = std::make_unique<ReceivePort>([this](const WorkerMessagePtr& message) {
        if (!listening_ || !message) {
            return;
        }
        // A report that a handler fails on must not unwind through the event
        // loop; the next one is handled as usual.
        try {
            onPortMessage(message);
        } catch (const std::exception& error) {
            logError(tag, "Error handling worker message (" + message->text() + ")", error);
        }
    });
    if (!spawner_) {
        spawner_ = [](WorkerPort mainPort) { return EngineWorker::spawn(std::move(mainPort)); };
    }
}

RemoteAgent::~RemoteAgent() {
    // Reports the worker makes while it shuts down find the port closed.
    receivePort_->close();
    worker_.reset();
}

void RemoteAgent::start() {
    // Once, also when the spawner hands back no thread object (a worker that
    // runs on the caller's loop).
    if (worker_ || spawned_) {
        return;
    }
    listening_ = true;
    // The worker's event loop, like the main side's port, needs the
    // application object; without it the worker could never report.
    if (QCoreApplication::instance() == nullptr) {
        logError(tag, "Could not get root isolate token");
        return;
    }
    spawned_ = true;
    worker_ = spawner_(receivePort_->sendPort());
}

void RemoteAgent::send(WorkerMessagePtr message) const {
    if (!workerPort_ || !message) {
        return;
    }
    workerPort_->post(std::move(message));
}

void RemoteAgent::selectDeviceSet() {
    send(std::make_shared<SelectDeviceSetWorkerMessage>(deviceSet_, selected_));
}

class RemoteAgent::ReportHandler final : public FromWorkerMessageVisitor {
public:
    explicit ReportHandler(RemoteAgent& agent) : agent_(agent), handlers_(agent.handlers_) {}

    void visit(const PortWorkerMessage& message) override {
        agent_.workerPort_ = message.port;
        agent_.selectDeviceSet();
        if (handlers_.event) {
            handlers_.event(Event::startup, nullptr, std::nullopt, std::nullopt);
        }
    }

    void visit(const EventWorkerMessage& message) override { agent_.onEventMessage(message); }

    void visit(const RXWorkerMessage& message) override {
        if (handlers_.localMessage) {
            handlers_.localMessage(message.message, message.interfaceAddress,
                                   message.senderAddress);
        }
    }

    void visit(const RemoteEventWorkerMessage& message) override {
        if (handlers_.remoteEvent) {
            handlers_.remoteEvent(message.event);
        }
    }

    void visit(const DeviceListWorkerMessage& message) override {
        if (handlers_.deviceList) {
            std::vector<DevicePtr> devices;
            devices.reserve(message.devices.size());
            for (const DeviceCopy& device : message.devices) {
                devices.push_back(ownCopy(device));
            }
            handlers_.deviceList(devices, ownCopy(message.newDevice));
        }
    }

    void visit(const FileWorkerMessage& message) override {
        if (!message.complete) {
            if (handlers_.fileFailed) {
                handlers_.fileFailed(message.path);
            }
            return;
        }
        if (handlers_.file) {
            handlers_.file(message.path, message.bytes);
        }
    }

    void visit(const NetworkInterfacesWorkerMessage& message) override {
        if (handlers_.interfaceList) {
            handlers_.interfaceList(message.addresses);
        }
    }

private:
    RemoteAgent& agent_;
    const Handlers& handlers_;
};

void RemoteAgent::onPortMessage(const WorkerMessagePtr& message) {
    // Requests coming back, or anything else that is not a report, are passed
    // over.
    if (const auto* report = dynamic_cast<const FromWorkerMessage*>(message.get())) {
        ReportHandler handler(*this);
        report->accept(handler);
    }
}

void RemoteAgent::onEventMessage(const EventWorkerMessage& message) {
    const Event event = message.event;
    if (event == Event::error || event == Event::errorTimeout) {
        logError(tag, event.text() + " : error message = " + orNull(message.message) +
                          ", exception = " + orNull(message.error));
    }
    DevicePtr device = ownCopy(message.device);
    if (event == Event::deviceConnected) {
        // The handler gets the very object kept here, so that what it
        // publishes and what the actions use are one device.
        device_ = device;
    } else if (event == Event::deviceDisconnected) {
        device_ = nullptr;
    }
    if (handlers_.event) {
        handlers_.event(event, device, message.message, message.error);
    }
}

}  // namespace qr

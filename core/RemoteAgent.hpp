#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/base/Ipv4Address.hpp"
#include "device/engine/WorkerMessages.hpp"
#include "device/engine/WorkerPort.hpp"
#include "device/model/Device.hpp"
#include "device/protocol/Bytes.hpp"
#include "device/protocol/DeviceIdentifier.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {

class EngineWorker;
class RemoteEvent;

// Starts the background worker with the port on which it reports to the main
// side. Tests put their own in front of the real one.
using WorkerSpawner = std::function<std::unique_ptr<EngineWorker>(WorkerPort mainPort)>;

// The main side's end of the link to the connection engine's worker: spawns the
// worker once, keeps its port, posts requests to it and hands every report
// that comes back to one of six handlers. Main thread only.
class RemoteAgent {
public:
    using EventHandler = std::function<void(Event event, const DevicePtr& device,
                                            const std::optional<std::string>& text,
                                            const std::optional<std::string>& error)>;
    using LocalMessageHandler = std::function<void(const RXMessagePtr& message,
                                                   std::optional<Ipv4Address> receivingInterface,
                                                   std::optional<Ipv4Address> sender)>;
    using RemoteEventHandler = std::function<void(const std::shared_ptr<const RemoteEvent>& event)>;
    using DeviceListHandler =
        std::function<void(const std::vector<DevicePtr>& devices, const DevicePtr& newDevice)>;
    using FileHandler = std::function<void(const std::string& path, const Bytes& bytes)>;
    using FileFailedHandler = std::function<void(const std::string& path)>;
    using InterfaceListHandler = std::function<void(const std::vector<Ipv4Address>& addresses)>;

    // A handler left empty is skipped.
    struct Handlers {
        EventHandler event;
        LocalMessageHandler localMessage;
        RemoteEventHandler remoteEvent;
        DeviceListHandler deviceList;
        FileHandler file;
        // The download of a file was given up; no bytes come for it.
        FileFailedHandler fileFailed;
        InterfaceListHandler interfaceList;
    };

    virtual ~RemoteAgent();
    RemoteAgent(const RemoteAgent&) = delete;
    RemoteAgent& operator=(const RemoteAgent&) = delete;

    // Spawns the worker, once per agent. Without a running application object
    // the worker could not run its event loop, so none is spawned and the
    // agent stays unlinked.
    void start();

    // Everything the worker posts arrives here, one message at a time.
    void onPortMessage(const WorkerMessagePtr& message);

    // Posts to the worker; dropped without a word while its port is unknown.
    void send(WorkerMessagePtr message) const;

    bool isSpawned() const { return worker_ != nullptr; }
    bool isLinked() const { return workerPort_.has_value(); }
    // The connected device as the worker last reported it; null when none.
    // The main side's own copy: the screens' actions update its panel state.
    const DevicePtr& device() const { return device_; }

protected:
    // An empty spawner spawns the real engine worker.
    RemoteAgent(DeviceSet deviceSet, bool selected, WorkerSpawner spawner);

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    // Tells the worker which device set to report.
    void selectDeviceSet();
    // The reported device is not taken for the connected one; the worker's
    // disconnect of it follows.
    void forgetDevice() { device_ = nullptr; }

private:
    // The worker's reports, one operation each.
    class ReportHandler;
    void onEventMessage(const EventWorkerMessage& message);

    DeviceSet deviceSet_;
    bool selected_;
    std::unique_ptr<ReceivePort> receivePort_;
    std::optional<WorkerPort> workerPort_;
    DevicePtr device_;
    std::unique_ptr<EngineWorker> worker_;
    Handlers handlers_;
    WorkerSpawner spawner_;
    bool listening_ = false;
    bool spawned_ = false;
};

}  // namespace qr

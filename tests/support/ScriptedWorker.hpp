#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/RemoteAgent.hpp"
#include "device/engine/WorkerMessages.hpp"
#include "device/engine/WorkerPort.hpp"
#include "device/model/Device.hpp"
#include "device/protocol/Bytes.hpp"
#include "device/protocol/RXMessages.hpp"

namespace qr {
class RemoteEvent;
}

namespace qr::test {

struct ScriptedScene {
    int index = 0;  // the scene's number as the device counts it
    std::string name;
};

struct ScriptedZone {
    std::string name;
    std::vector<ScriptedScene> scenes;
};

// How a show map file is written: as a controller writes it, or as tightly
// as the program reads it (entries of one letter, each zone's number implied
// by the one before), so that a show of the most zones fits the download cap.
enum class ShowMapLayout { device, tight };

// A show map file: the zones in order, each with its scenes, no pages.
Bytes showMapFile(const std::vector<ScriptedZone>& zones,
                  ShowMapLayout layout = ShowMapLayout::device);

// The engine worker as the real agent sees it, played from a script on the
// main thread: no engine, no thread, no socket. Give spawner() to a
// ControllerRemoteAgent; once the agent has started, the event loop links the
// two as with the real worker (the agent then selects its device set, reports
// startup and asks for polling).
//
// The worker answers the agent's requests for zones by itself, from the zones
// of the last played connection: the show map request with showMapFile, a
// cloud device's zone map request with those zones, and a scene-name request
// with the names of their scenes. Every message the agent posts is recorded.
class ScriptedWorker {
public:
    ScriptedWorker();
    ~ScriptedWorker();
    ScriptedWorker(const ScriptedWorker&) = delete;
    ScriptedWorker& operator=(const ScriptedWorker&) = delete;

    // The worker must outlive the agent's use of the spawner.
    WorkerSpawner spawner();
    int spawns() const { return spawns_; }
    bool spawned() const { return agentPort_.isOpen(); }

    // Delivers everything posted so far on both sides, and what that posts
    // in turn.
    static void settle();

    // ---- Plays: each posts to the agent and settles ----
    // The discovered devices as one list, as a polling round reports them.
    void playDiscoveredDevices(const std::vector<const Device*>& devices,
                               const Device* newDevice = nullptr);
    // pollingStarted, the list, pollingFinished.
    void playPollingRound(const std::vector<const Device*>& devices);
    // deviceConnecting and deviceConnected for the device. `zones` are what
    // its show map, zone map or scene names give; a device whose family has
    // fixed zones takes its family's and needs none.
    void playConnectedDevice(const Device& device, std::vector<ScriptedZone> zones = {});
    void playDisconnected();
    // A status message of the connected controller (scene states and the like).
    void playStatus(RXMessagePtr message);
    void playRemoteEvent(std::shared_ptr<const RemoteEvent> event);
    void playEvent(Event event, const Device* device = nullptr,
                   std::optional<std::string> text = std::nullopt);
    void playNetworkInterfaces(std::vector<Ipv4Address> addresses);

    // From now on a local or remote connect request is answered by connecting
    // its device with these zones, and a disconnect request by
    // deviceDisconnected.
    void answerConnects(std::vector<ScriptedZone> zones);

    // ---- What the agent posted ----
    const std::vector<WorkerMessagePtr>& postedMessages() const { return posted_; }
    // Their texts; a TX message as "TX <class>" with its key after a blank, a
    // remote request as "remote <event>".
    std::vector<std::string> postedTexts() const;
    void clearPosted() { posted_.clear(); }
    // The posted messages of one kind, in order.
    template <typename T>
    std::vector<const T*> postedOf() const {
        std::vector<const T*> out;
        for (const WorkerMessagePtr& message : posted_) {
            if (const auto* m = dynamic_cast<const T*>(message.get())) {
                out.push_back(m);
            }
        }
        return out;
    }

private:
    class Replies;

    void post(WorkerMessagePtr message);
    void onRequest(const WorkerMessagePtr& message);
    void connect(const Device& device, std::vector<ScriptedZone> zones, bool settleAfter);

    WorkerPort agentPort_;
    std::unique_ptr<ReceivePort> receivePort_;
    std::vector<WorkerMessagePtr> posted_;
    std::vector<ScriptedZone> zones_;
    std::optional<std::vector<ScriptedZone>> connectAnswer_;
    DeviceCopy connected_;
    int spawns_ = 0;
};

}  // namespace qr::test

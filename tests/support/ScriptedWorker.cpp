/*
 * Plays the engine worker to the agent on the main thread: every request the agent posts arrives
 * in onRequest, is recorded, and goes to a fresh Replies visitor that answers from the worker's
 * state. The play methods post events straight to the agent's port and then settle, so each play
 * returns only once the agent has reacted. connect() is the one path that sets zones_ and
 * connected_. The zone replies read zones_, the scene-name reply also reads connected_, and the
 * connect replies read connectAnswer_.
 */
#include "support/ScriptedWorker.hpp"

#include <QCoreApplication>
#include <QString>
#include <QXmlStreamWriter>

#include <utility>

#include "device/engine/EngineWorker.hpp"
#include "device/protocol/TXMessage.hpp"
#include "device/remote/RemoteEvents.hpp"
#include "device/remote/RemoteRequests.hpp"
#include "device/showmap/Zone.hpp"

namespace qr::test {
namespace {

// Turns the script into zone-map zones; each scene's zoneIndex is its zone's position in the
// script, and no scene state is set.
std::vector<Zone> zonesOf(const std::vector<ScriptedZone>& script) {
    std::vector<Zone> zones;
    for (std::size_t position = 0; position < script.size(); ++position) {
        Zone zone(script[position].name);
        for (const ScriptedScene& scene : script[position].scenes) {
            zone.scenes.push_back(ZoneScene{.name = scene.name,
                                            .sceneIndex = scene.index,
                                            .zoneIndex = static_cast<int>(position),
                                            .state = std::nullopt});
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

}  // namespace

// Every scene goes under one Scenes element, whatever its zone, and carries its zone's position as
// affectedZone. For zones A with scenes 1 and 2 and B with scene 3, the scene entries carry
// affectedZone 0, 0 and 1. After them come an empty Pages element and one zone entry per zone.
Bytes showMapFile(const std::vector<ScriptedZone>& zones, ShowMapLayout layout) {
    const bool tight = layout == ShowMapLayout::tight;
    const QString sceneEntry = tight ? QStringLiteral("E") : QStringLiteral("SceneEntry");
    const QString zoneEntry = tight ? QStringLiteral("E") : QStringLiteral("ZoneEntry");
    QString text;
    QXmlStreamWriter xml(&text);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("root"));
    xml.writeTextElement(QStringLiteral("showName"), QStringLiteral("Show1"));
    xml.writeStartElement(QStringLiteral("Scenes"));
    for (std::size_t position = 0; position < zones.size(); ++position) {
        for (const ScriptedScene& scene : zones[position].scenes) {
            xml.writeStartElement(sceneEntry);
            xml.writeAttribute(QStringLiteral("index"), QString::number(scene.index));
            xml.writeStartElement(QStringLiteral("Scene"));
            xml.writeAttribute(QStringLiteral("name"), QString::fromStdString(scene.name));
            xml.writeAttribute(QStringLiteral("affectedZone"), QString::number(position));
            // Closes the Scene element and then its surrounding scene entry.
            xml.writeEndElement();
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("Pages"));
    xml.writeStartElement(QStringLiteral("Zones"));
    for (std::size_t position = 0; position < zones.size(); ++position) {
        xml.writeStartElement(zoneEntry);
        // In the tight layout only the first zone entry carries its index. With three zones that
        // gives index 0 on the first entry and none on the other two.
        if (!tight || position == 0) {
            xml.writeAttribute(QStringLiteral("index"), QString::number(position));
        }
        // Attributes written after writeEmptyElement go on that empty Zone element. The next
        // writeEndElement therefore closes the zone entry, not Zone.
        xml.writeEmptyElement(QStringLiteral("Zone"));
        xml.writeAttribute(QStringLiteral("name"), QString::fromStdString(zones[position].name));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The XML is built as a QString and handed back as its UTF-8 bytes.
    const QByteArray utf8 = text.toUtf8();
    return Bytes(utf8.begin(), utf8.end());
}

// The answers of a controller and of the engine to the agent's requests.
class ScriptedWorker::Replies final : public ToWorkerMessageVisitor {
public:
    explicit Replies(ScriptedWorker& worker) : worker_(worker) {}

    // The file is built from the current zones_, in the default device layout, and sent back under
    // the requested path.
    void visit(const LoadShowMapWorkerMessage& message) override {
        worker_.post(
            std::make_shared<FileWorkerMessage>(message.path, showMapFile(worker_.zones_)));
    }
    // Only a zone map request gets an answer; every other remote request is recorded and left
    // unanswered.
    void visit(const RemoteRequestWorkerMessage& message) override {
        if (dynamic_cast<const ReadZoneMapRequest*>(message.request.get()) != nullptr) {
            worker_.post(std::make_shared<RemoteEventWorkerMessage>(
                std::make_shared<ZoneMapEvent>(zonesOf(worker_.zones_))));
        }
    }
    void visit(const TXWorkerMessage& message) override {
        // Scene names are answered only for a connected device, since each reply carries that
        // device's identifier.
        if (dynamic_cast<const SceneNamesTXMessage*>(message.message.get()) == nullptr ||
            !worker_.connected_) {
            return;
        }
        const DeviceIdentifier identifier = worker_.connected_->identifier();
        for (const ScriptedZone& zone : worker_.zones_) {
            for (const ScriptedScene& scene : zone.scenes) {
                // One reply per scene, in script order, with the scene's index cast to 16 bits.
                worker_.post(std::make_shared<RXWorkerMessage>(std::make_shared<SceneNameRXMessage>(
                    identifier, static_cast<std::uint16_t>(scene.index), scene.name)));
            }
        }
        // A last reply with neither index nor name follows the scenes.
        worker_.post(std::make_shared<RXWorkerMessage>(
            std::make_shared<SceneNameRXMessage>(identifier, std::nullopt, std::nullopt)));
    }
    void visit(const ConnectLocalWorkerMessage& message) override { answerConnect(message.device); }
    void visit(const ConnectRemoteWorkerMessage& message) override {
        answerConnect(message.device);
    }
    void visit(const DisconnectWorkerMessage& /*message*/) override {
        // A disconnect request gets an answer only when answerConnects was called and a device is
        // connected. Clearing connected_ means a second disconnect request posts nothing.
        if (worker_.connectAnswer_ && worker_.connected_) {
            worker_.connected_ = nullptr;
            worker_.post(std::make_shared<EventWorkerMessage>(Event::deviceDisconnected));
        }
    }
    void visit(const ProbeWorkerMessage& /*message*/) override {}
    void visit(const StartPollingWorkerMessage& /*message*/) override {}
    void visit(const SelectDeviceSetWorkerMessage& /*message*/) override {}

private:
    void answerConnect(const DeviceCopy& device) {
        // Each connect copies the stored zones, so every later connect request gets the same
        // zones. A request without a device gets no answer.
        if (worker_.connectAnswer_ && device) {
            worker_.connect(*device, *worker_.connectAnswer_, /*settleAfter=*/false);
        }
    }

    ScriptedWorker& worker_;
};

// Every message that reaches the receive port is handed to onRequest on the main thread.
ScriptedWorker::ScriptedWorker()
    : receivePort_(std::make_unique<ReceivePort>(
          [this](const WorkerMessagePtr& message) { onRequest(message); })) {}

ScriptedWorker::~ScriptedWorker() {
    // The port is closed before the members are destroyed, since its callback captures this.
    receivePort_->close();
}

WorkerSpawner ScriptedWorker::spawner() {
    // A spawn replaces the stored agent port, so plays after a second spawn go to the newest
    // agent.
    return [this](WorkerPort mainPort) {
        ++spawns_;
        agentPort_ = std::move(mainPort);
        // As the real worker, whose first message is its own port.
        agentPort_.post(std::make_shared<PortWorkerMessage>(receivePort_->sendPort()));
        // No engine is created, so a null worker goes back to the agent.
        return std::unique_ptr<EngineWorker>();
    };
}

void ScriptedWorker::settle() {
    // Each round delivers what the one before posted: a request, its answer,
    // the agent's next request.
    for (int round = 0; round < 8; ++round) {
        // A chain of hand-offs longer than eight rounds stays undelivered until the next settle.
        QCoreApplication::sendPostedEvents();
    }
}

void ScriptedWorker::post(WorkerMessagePtr message) {
    agentPort_.post(std::move(message));
}

// Every message is recorded before it is answered, including ones that are not requests. A new
// Replies is made for each request; it keeps nothing but the reference to this worker.
void ScriptedWorker::onRequest(const WorkerMessagePtr& message) {
    posted_.push_back(message);
    if (const auto* request = dynamic_cast<const ToWorkerMessage*>(message.get())) {
        Replies replies(*this);
        request->accept(replies);
    }
}

// The events point at the caller's device, not at the copy kept in connected_. When a connect
// request is answered, settleAfter is false because the caller is already inside a settle round.
void ScriptedWorker::connect(const Device& device, std::vector<ScriptedZone> zones,
                             bool settleAfter) {
    zones_ = std::move(zones);
    connected_ = copyForTransfer(device);
    post(std::make_shared<EventWorkerMessage>(Event::deviceConnecting, &device));
    post(std::make_shared<EventWorkerMessage>(Event::deviceConnected, &device));
    if (settleAfter) {
        settle();
    }
}

void ScriptedWorker::playDiscoveredDevices(const std::vector<const Device*>& devices,
                                           const Device* newDevice) {
    post(std::make_shared<DeviceListWorkerMessage>(devices, newDevice));
    settle();
}

void ScriptedWorker::playPollingRound(const std::vector<const Device*>& devices) {
    post(std::make_shared<EventWorkerMessage>(Event::pollingStarted));
    post(std::make_shared<DeviceListWorkerMessage>(devices, nullptr));
    post(std::make_shared<EventWorkerMessage>(Event::pollingFinished));
    settle();
}

void ScriptedWorker::playConnectedDevice(const Device& device, std::vector<ScriptedZone> zones) {
    connect(device, std::move(zones), /*settleAfter=*/true);
}

void ScriptedWorker::playDisconnected() {
    // Unlike a disconnect request, this posts the event even when no device is connected.
    connected_ = nullptr;
    post(std::make_shared<EventWorkerMessage>(Event::deviceDisconnected));
    settle();
}

void ScriptedWorker::playStatus(RXMessagePtr message) {
    post(std::make_shared<RXWorkerMessage>(std::move(message)));
    settle();
}

void ScriptedWorker::playRemoteEvent(std::shared_ptr<const RemoteEvent> event) {
    post(std::make_shared<RemoteEventWorkerMessage>(std::move(event)));
    settle();
}

void ScriptedWorker::playEvent(Event event, const Device* device, std::optional<std::string> text) {
    post(std::make_shared<EventWorkerMessage>(event, device, std::move(text)));
    settle();
}

void ScriptedWorker::playNetworkInterfaces(std::vector<Ipv4Address> addresses) {
    post(std::make_shared<NetworkInterfacesWorkerMessage>(std::move(addresses)));
    settle();
}

void ScriptedWorker::answerConnects(std::vector<ScriptedZone> zones) {
    connectAnswer_ = std::move(zones);
}

// A TX message without a key gives just "TX <class>".
std::vector<std::string> ScriptedWorker::postedTexts() const {
    std::vector<std::string> out;
    for (const WorkerMessagePtr& message : posted_) {
        if (const auto* tx = dynamic_cast<const TXWorkerMessage*>(message.get())) {
            out.push_back("TX " + std::string(tx->message->className()) +
                          (tx->key ? " " + *tx->key : ""));
        } else if (const auto* remote =
                       dynamic_cast<const RemoteRequestWorkerMessage*>(message.get())) {
            out.push_back("remote " + remote->request->toMessage().event);
        } else {
            out.push_back(message->text());
        }
    }
    return out;
}

}  // namespace qr::test

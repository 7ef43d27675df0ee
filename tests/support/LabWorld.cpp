/*
 * Builds a whole test lab: one LabController per configured setup and, when the options ask for a
 * cloud, a remote agent server and a cloud server that share the lab's one TestCertificate. The
 * agent server must be made first, because its URL and path tell the cloud server where the cloud
 * device's link goes. Both servers are then given one shared link token. The constructor then
 * sends the cloud server a summary command that lists the account's site and device. The other
 * methods look up controllers and servers, add the certificate to this process's Qt TLS trust, and
 * write the login key and cloud settings to an owner-only file.
 */
#include "support/LabWorld.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <fstream>
#include <stdexcept>

#include "device/base/QtText.hpp"

namespace qr::test {
namespace {

// The remote agent's device: its zones and the state each scene starts in.
std::string agentZonesJson(const std::vector<LabZone>& zones) {
    // One object per zone: the zone's index is its position in the vector, while each scene keeps
    // its own index and state number. With standardCloudZones, "Roof garden" gets index 0 with
    // scenes 1 to 3, and "Pool" gets index 1 with scenes 4 and 5.
    Json out = Json::array();
    for (std::size_t position = 0; position < zones.size(); ++position) {
        Json scenes = Json::array();
        for (const LabScene& scene : zones[position].scenes) {
            scenes.push_back(
                {{"name", scene.name}, {"index", scene.index}, {"state", scene.state.number()}});
        }
        out.push_back({{"name", zones[position].name},
                       {"index", static_cast<int>(position)},
                       {"scenes", scenes}});
    }
    return out.dump();
}

// The account's one site with its one cloud device, as the core API lists
// them; the device's own address is never used for its link.
QJsonObject summaryData(const LabWorld::CloudAccount& account) {
    // Fields left unset are sent as explicit JSON nulls rather than being left out.
    const Json nothing = nullptr;
    // The serial is sent as decimal text, so 9001 becomes "9001"; the type name is the cloud alias
    // of mero2A.
    const Json device = {
        {"uid", "lab-roof"},
        {"guid", "g-lab-roof"},
        {"siteUid", "lab-site"},
        {"serial", std::to_string(account.deviceSerial)},
        {"deviceUid", "dev-lab-roof"},
        {"firmware",
         {{"version", "1.2.3"}, {"versionInt", 10203}, {"bcd", 66051}, {"date", nothing}}},
        {"typeId", 12},
        {"typeName", std::string(DeviceIdentifier(DeviceIdentifier::mero2A).cloudAlias().value())},
        {"name", account.deviceName},
        {"lastTcpPingDate", nothing},
        {"lastUdpPingDate", nothing},
        {"icon", nothing},
        {"geolocation",
         {{"city", nothing},
          {"country", nothing},
          {"countryCode", nothing},
          {"lat", nothing},
          {"lon", nothing},
          {"query", nothing},
          {"region", nothing},
          {"status", nothing}}},
        {"endpoint",
         {{"defaultProtocol", "tcp"},
          {"tcp", {{"hostname", "127.0.0.1"}, {"port", 7000}, {"isTgn", false}}},
          {"udp", {{"hostname", "127.0.0.1"}, {"port", 7001}, {"isTgn", false}}}}},
        {"connectivityState", 1},
        {"deviceState", 2},
    };
    const Json site = {
        {"guid", "g-lab-site"}, {"uid", "lab-site"},   {"name", account.siteName},
        {"color", "#3f51b5"},   {"icon", "star"},      {"licenseUid", "lic-lab"},
        {"ownerUid", "user-1"}, {"isMine", true},      {"permissions", Json::object()},
        {"license", nothing},   {"devices", {device}},
    };
    // The JSON is turned into text and parsed again by Qt, which is how this Json value becomes
    // the QJsonObject the cloud command takes.
    const Json data = {{"sites", {site}}};
    return QJsonDocument::fromJson(QByteArray::fromStdString(data.dump())).object();
}

}  // namespace

const LabWorld::CloudAccount& LabWorld::cloudAccount() {
    // A function-local static is built once on the first call, so every caller shares it and the
    // returned reference stays valid for the whole run.
    static const CloudAccount account{
        .displayName = "Ada L",
        .email = "ada@example.test",
        .siteName = "Stage",
        .deviceName = "Roof",
        .deviceSerial = 9001,
    };
    return account;
}

std::vector<LabZone> LabWorld::standardCloudZones() {
    // Sunset starts running and Moonlight starts paused; scenes given no state take LabScene's
    // default.
    return {
        {"Roof garden", {{1, "Sunset", SceneState::running}, {2, "Fairy lights"}, {3, "Party"}}},
        {"Pool", {{4, "Swim"}, {5, "Moonlight", SceneState::paused}}}};
}

LabWorld::LabWorld(Options options)
    : options_(std::move(options)), certificate_(std::make_unique<TestCertificate>()) {
    // Host numbers follow the order of options_.controllers and start at 1, and
    // controller(position) relies on that order; every controller gets the same login key.
    int hostIndex = 1;
    for (const LabControllerSetup& setup : options_.controllers) {
        controllers_.push_back(
            std::make_unique<LabController>(hostIndex++, setup, options_.loginKey));
    }
    // Without a cloud both server pointers stay null, so hasCloud is false, cloudServer and
    // agentServer throw, and cloudSettings returns defaults.
    if (!options_.cloud) {
        return;
    }
    // The link token is the cloud's to hand out; any text of the lab's will do.
    const std::string linkToken = "lab-device-link";
    AgentServer::Options agent;
    // The same token is given to the cloud server below, so both servers agree on it.
    agent.token = linkToken;
    agent.certificate = certificate_.get();
    // A pushed "show updated" status would end every link at once.
    agent.pushBeforeStart = false;
    agent.zones = agentZonesJson(options_.cloudZones);
    agentServer_ = std::make_unique<AgentServer>(agent);

    const std::string url = agentServer_->url();
    CloudServer::Options cloud;
    cloud.certificate = certificate_.get();
    cloud.agent = CloudServer::Options::Agent{
        .domain = "127.0.0.1",
        .port = std::stoi(url.substr(url.rfind(':') + 1)),
        .path = agentServer_->path(),
        .token = linkToken,
    };
    cloudServer_ = std::make_unique<CloudServer>(cloud);
    // Sent once the cloud server exists, so it lists the account's site and device from the start.
    cloudServer_->command(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("summary")},
                                      {QStringLiteral("data"), summaryData(cloudAccount())}});
}

// Members are destroyed in reverse order: the cloud server, then the agent server, then the
// controllers, and the certificate last, after every server that used it.
LabWorld::~LabWorld() = default;

LabController& LabWorld::controllerOf(DeviceIdentifier identifier) {
    // The search runs in option order, so when two controllers share an identifier the first one
    // is returned.
    for (const auto& controller : controllers_) {
        if (controller->setup().identity.identifier == identifier) {
            return *controller;
        }
    }
    throw std::invalid_argument("the lab has no controller " + std::string(identifier.wireText()));
}

std::string LabWorld::controllerPassword() const {
    for (const auto& controller : controllers_) {
        // A controller with no password holds an empty string and is skipped.
        if (!controller->setup().password.empty()) {
            return controller->setup().password;
        }
    }
    return {};
}

CloudServer& LabWorld::cloudServer() {
    if (!cloudServer_) {
        throw std::logic_error("this lab has no cloud");
    }
    return *cloudServer_;
}

AgentServer& LabWorld::agentServer() {
    if (!agentServer_) {
        throw std::logic_error("this lab has no cloud");
    }
    return *agentServer_;
}

CloudSettings LabWorld::cloudSettings() const {
    if (!cloudServer_) {
        // Without a cloud this returns a default-constructed CloudSettings.
        return {};
    }
    return cloudServer_->settings();
}

void LabWorld::trustInThisProcess() const {
    const QList<QSslCertificate> lab =
        QSslCertificate::fromPath(toQString(certificate_->certFile()));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The lab certificate is appended, so the CAs already trusted stay trusted. If the file yields
    // no certificate, nothing changes.
    tls.setCaCertificates(tls.caCertificates() + lab);
    QSslConfiguration::setDefaultConfiguration(tls);
}

void LabWorld::writeBuildSettings(const std::filesystem::path& file) const {
    {
        // Made empty and private before the secrets go in.
        std::ofstream(file, std::ios::trunc).close();
        std::filesystem::permissions(
            file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    std::ofstream out(file, std::ios::trunc);
    out << "# The lab's build settings: its test login key and cloud test servers.\n"
        << "login_key = " << options_.loginKey << "\n";
    // Without a cloud, only the login key line is written.
    if (cloudServer_) {
        const CloudSettings cloud = cloudServer_->settings();
        out << "identity_service_address = " << cloud.identityServiceAddress << "\n"
            << "core_api_address = " << cloud.coreApiAddress << "\n"
            << "account_deletion_address = " << cloud.accountDeletionAddress << "\n"
            << "client_identifier = " << cloud.clientIdentifier << "\n"
            << "client_secret = " << cloud.clientSecret << "\n"
            << "redirect_uri = " << cloud.redirectUri << "\n";
    }
    out.close();
    // The stream is checked after close, so a failed final flush is reported too.
    if (!out) {
        throw std::runtime_error("cannot write the lab's build settings to " + file.string());
    }
}

}  // namespace qr::test

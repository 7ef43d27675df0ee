#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/CloudSettings.hpp"
#include "support/AgentServer.hpp"
#include "support/CloudServer.hpp"
#include "support/LabControllers.hpp"
#include "support/TestCertificate.hpp"

namespace qr::test {

// A whole lab to try the program in, without hardware or an account: several
// simulated controllers, each on a lab host of its own, and the cloud test
// servers on loopback (the identity service and core API, and a remote agent
// behind the account's one cloud device), all served over https and wss with
// a certificate of the lab's own.
//
// Build it inside the lab network (after enterLabNamespace), on a thread that
// runs an event loop while the cloud servers are used; it goes away whole,
// lab hosts included.
class LabWorld {
public:
    // The lab's test values: never a real device key or client secret.
    static constexpr const char* testLoginKey = "LabKey-01234567";

    struct Options {
        std::vector<LabControllerSetup> controllers = standardLabControllers();
        std::string loginKey = testLoginKey;
        bool cloud = true;
        // The zones of the cloud device, as its remote agent reports them.
        std::vector<LabZone> cloudZones = standardCloudZones();
    };

    // What the cloud test server says about its account (tests/peers/cloud-server.js).
    struct CloudAccount {
        std::string displayName;
        std::string email;
        std::string siteName;
        std::string deviceName;
        std::int64_t deviceSerial = 0;
    };
    static const CloudAccount& cloudAccount();
    static std::vector<LabZone> standardCloudZones();

    LabWorld() : LabWorld(Options{}) {}
    explicit LabWorld(Options options);
    ~LabWorld();
    LabWorld(const LabWorld&) = delete;
    LabWorld& operator=(const LabWorld&) = delete;

    const Options& options() const { return options_; }
    const std::string& loginKey() const { return options_.loginKey; }

    // The controllers in the order of the options, the first on lab host 1.
    std::size_t controllerCount() const { return controllers_.size(); }
    LabController& controller(std::size_t position) { return *controllers_.at(position); }
    // The first controller of that identifier; throws when there is none.
    LabController& controllerOf(DeviceIdentifier identifier);
    // The password of the first controller that asks for one; empty when none does.
    std::string controllerPassword() const;

    bool hasCloud() const { return cloudServer_ != nullptr; }
    // Both throw without a cloud.
    CloudServer& cloudServer();
    AgentServer& agentServer();
    // Where a program finds the cloud services and who it is to them.
    CloudSettings cloudSettings() const;

    // The certificate of every https and wss server of the lab.
    const TestCertificate& certificate() const { return *certificate_; }
    // Makes this process trust the lab's certificate (Qt's default TLS
    // configuration), for tests that use the cloud in process.
    void trustInThisProcess() const;

    // A build-settings file for the program (the format of BuildSettings):
    // the lab's login key and, with a cloud, its services. Readable by the
    // owner only; the file holds the lab's test secrets.
    void writeBuildSettings(const std::filesystem::path& file) const;

private:
    Options options_;
    std::unique_ptr<TestCertificate> certificate_;
    std::vector<std::unique_ptr<LabController>> controllers_;
    std::unique_ptr<AgentServer> agentServer_;
    std::unique_ptr<CloudServer> cloudServer_;
};

}  // namespace qr::test

#pragma once

#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/CloudRecords.hpp"
#include "cloud/HttpClient.hpp"
#include "core/AppServices.hpp"
#include "core/CloudAccount.hpp"
#include "core/ControllerAgent.hpp"
#include "core/favourites/FavouritesWriter.hpp"
#include "support/ScriptedWorker.hpp"

namespace qr::test {

// Every call the screens make on the services, as one readable line each:
// "connectLocal(Brond 1, 12345, password)", "sendAction(scene 2/1, play, ...)".
// Wiring tests compare these lists with literal expectations.
using CallLog = std::vector<std::string>;

// The agent as the screens see it, without a worker: it records, and counts
// the disconnects asked in the app state as the real one does. Tests play the
// device's side through the notifiers (AppServices::notifiers).
class FakeAgent : public ControllerAgent {
public:
    FakeAgent(CallLog& log, AppStateNotifiers& notifiers) : log_(log), notifiers_(notifiers) {}
    ~FakeAgent() override { record("~agent"); }

    void start() override;
    void startPolling() override;
    void disconnect(DisconnectCause cause) override;
    void connectLocal(const Device& device, std::optional<std::string> password) override;
    void connectRemote(const Device& device, std::string url, std::string path,
                       std::string token) override;
    void probeAddress(Ipv4Address address, int port) override;
    void connectCloudDevice(const Device& device, std::function<void(bool posted)> done) override;
    void connectCloudDeviceWithPassword(const Device& device, std::string password,
                                        std::function<void()> done) override;
    bool cloudSignInEnded() override;
    void sendAction(const ZoneScene& scene, TriggerCommand command,
                    std::optional<ControlIdentifier> control,
                    const SceneActionOptions& options) override;
    void sendBrond1Button(Brond1SceneButton sceneButton, Brond1OtherButton otherButton,
                          std::uint8_t value) override;
    void sendBrondButton(ButtonEvent event, std::uint8_t buttonCode, std::uint16_t value) override;
    void requestInitialStatus() override;

    const DevicePtr& device() const override { return device_; }
    bool isRemoteDevice() const override { return remote; }
    bool isBrondPanelDevice() const override { return brondPanel; }
    bool sceneStopOnTapAllowed() const override { return stopOnTap; }

    // What the queries answer.
    void setDevice(DevicePtr device) { device_ = std::move(device); }
    bool remote = false;
    bool brondPanel = false;
    bool stopOnTap = true;
    // What a cloud connect reports as posted.
    bool cloudConnectPosts = true;
    // Whether the end of the sign-in ended a connect the engine was asked for.
    bool cloudConnectEnded = false;

private:
    void record(std::string line) { log_.push_back(std::move(line)); }

    CallLog& log_;
    AppStateNotifiers& notifiers_;
    DevicePtr device_;
};

class FakeCloudAccount : public CloudAccount {
public:
    explicit FakeCloudAccount(CallLog& log) : log_(log) {}
    ~FakeCloudAccount() override { log_.push_back("~cloud"); }

    void setNavigator(AppNavigator* navigator) override { navigator_ = navigator; }
    AppNavigator* navigator() const { return navigator_; }

    const std::optional<CloudUser>& user() const override { return user_; }
    bool loggedIn() const override { return loggedIn_; }

    void signIn() override { log_.push_back("signIn"); }
    void restoreSession(Done done) override;
    void signOut(SignOutOptions options, Done done) override;
    void deleteAccount(Done done) override;
    void fetchCloudSites(SitesCallback done) override;

    // What the account answers.
    void setLoggedIn(bool loggedIn) { loggedIn_ = loggedIn; }
    void setUser(std::optional<CloudUser> user) { user_ = std::move(user); }
    std::optional<std::vector<CloudSite>> sites;

private:
    CallLog& log_;
    AppNavigator* navigator_ = nullptr;
    std::optional<CloudUser> user_;
    bool loggedIn_ = false;
};

class FakeFavourites : public FavouritesWriter {
public:
    explicit FakeFavourites(CallLog& log) : log_(log) {}
    ~FakeFavourites() override { log_.push_back("~favourites"); }

    void setFavourite(std::int64_t serial, int sceneIndex, int zoneIndex, bool flag,
                      WriteDone done) override;
    void setWheelColour(ColourOrder slot, std::optional<Argb> colour, std::int64_t serial,
                        int sceneIndex, int zoneIndex, WriteDone done) override;
    void setTemperatureColour(ColourOrder slot, std::optional<Argb> colour, std::int64_t serial,
                              int sceneIndex, int zoneIndex, WriteDone done) override;

private:
    CallLog& log_;
};

// The services of a screen test: the fakes above, real settings over a
// preferences file and an in-memory secret store in a folder of the test's
// own, and the embedded version. The agent is a FakeAgent made at its first
// read, as the real one is.
class FakeServices {
public:
    // Which agent the first read of `agent()` makes: the recording fake, or
    // the real ControllerRemoteAgent over a scripted worker (for wiring tests
    // and grabs that need the agent's own handling of devices and zones).
    enum class Agent { fake, scripted };

    explicit FakeServices(Agent agent = Agent::fake);
    ~FakeServices();

    // Ends the services now (the destructors record themselves in the log).
    void destroyServices() { services_.reset(); }

    AppServices& services() { return *services_; }
    AppStateNotifiers& notifiers() { return services_->notifiers(); }
    // The agent, made now if not yet (Agent::fake only).
    FakeAgent& agent();
    // The worker behind the real agent (Agent::scripted only).
    ScriptedWorker& worker() { return worker_; }
    bool agentMade() const { return services_->agentMade(); }
    FakeCloudAccount& cloud() { return *cloud_; }
    FakeFavourites& favourites() { return *favourites_; }

    // Every recorded call, in order, and forgetting them.
    const CallLog& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // The machine's network interfaces as the shell lists them: one unless a
    // test says otherwise.
    std::vector<InterfaceAddress> interfaces{
        InterfaceAddress{Ipv4Address(192, 168, 1, 20), NetworkInterfaceType::other}};
    // Where the settings keep the passwords: in memory unless a test gives
    // another store before the settings are loaded.
    std::shared_ptr<SecretStore> secrets;
    // The folder of the preferences file.
    QString folderPath() const { return folder_.path(); }

    // How many times the settings were loaded, and whether the root view
    // existed at the time.
    int settingsLoads = 0;
    bool rootViewExistedAtLoad = false;

private:
    CallLog calls_;
    QTemporaryDir folder_;
    FakeCloudAccount* cloud_ = nullptr;
    FakeFavourites* favourites_ = nullptr;
    FakeAgent* agent_ = nullptr;
    ScriptedWorker worker_;
    std::unique_ptr<AppServices> services_;
};

}  // namespace qr::test

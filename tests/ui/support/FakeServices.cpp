/*
 * Fakes of the controller agent, cloud account and favourites writer that turn each call into one
 * line in a shared call log, plus the FakeServices that builds an AppServices from them.
 * Completion callbacks are never run inside the call: `later` queues them on the event loop, so a
 * test sees them only after `settle()` or another event pass. FakeServices hands AppServices
 * makers that keep raw pointers to whatever they make, which is how `cloud()`, `favourites()` and
 * `agent()` reach the objects AppServices owns. The destructors log too, so the order in which
 * services end is visible in the same log.
 */
#include "ui/support/FakeServices.hpp"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "core/ControllerRemoteAgent.hpp"
#include "support/MemorySecretStore.hpp"
#include "ui/support/UiTest.hpp"

namespace qr::test {

namespace {

// Eight upper-case hex digits after "0x", zero-padded: 255 gives "0x000000FF". The 16-byte buffer
// holds those ten characters and the terminator.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A device is written as its name and serial joined by a slash.
std::string deviceText(const Device& device) {
    return device.name() + "/" + std::to_string(device.serial());
}

// Zone first, then scene, as "scene 2/1" for zone 2, scene 1.
std::string sceneText(const ZoneScene& scene) {
    return "scene " + std::to_string(scene.zoneIndex) + "/" + std::to_string(scene.sceneIndex);
}

// Always prints start flag, dimmer, colour and speed; the extra colour is added only when present,
// and shows "none" when it has an index but no value.
std::string optionsText(const SceneActionOptions& options) {
    std::string text = options.startIfStopped ? "start" : "nostart";
    text += " dimmer=" + std::to_string(options.dimmer);
    text += " colour=" + hex(options.colour);
    text += " speed=" + std::to_string(options.speed);
    if (options.extraColour) {
        text += " extra" + std::to_string(options.extraColour->index) + "=" +
                (options.extraColour->value ? std::to_string(*options.extraColour->value)
                                            : std::string("none"));
    }
    return text;
}

// Completions of the fakes arrive later, as the real services' do.
void later(std::function<void()> step) {
    // An empty callback is dropped here, so callers may pass one without checking. A zero-delay
    // single shot runs on a later event-loop pass, never before the caller returns.
    if (step) {
        QTimer::singleShot(0, std::move(step));
    }
}

}  // namespace

void FakeAgent::start() {
    record("start");
}
void FakeAgent::startPolling() {
    record("startPolling");
}
void FakeAgent::disconnect(DisconnectCause cause) {
    // Only the link-lost cause gets its own text; every other cause logs as a plain "disconnect".
    record(cause == DisconnectCause::linkLost ? "disconnect(link lost)" : "disconnect");
    // Announced as the real agent announces it.
    notifiers_.disconnectsAsked.setValue(notifiers_.disconnectsAsked.value() + 1);
}

void FakeAgent::connectLocal(const Device& device, std::optional<std::string> password) {
    record("connectLocal(" + deviceText(device) + (password ? ", " + *password : "") + ")");
}

void FakeAgent::connectRemote(const Device& device, std::string url, std::string path,
                              std::string token) {
    record("connectRemote(" + deviceText(device) + ", " + url + ", " + path + ", " + token + ")");
}

void FakeAgent::probeAddress(Ipv4Address address, int port) {
    record("probeAddress(" + address.toString() + ", " + std::to_string(port) + ")");
}

void FakeAgent::connectCloudDevice(const Device& device, std::function<void(bool posted)> done) {
    record("connectCloudDevice(" + deviceText(device) + ")");
    if (done) {
        // The posted answer is copied from `cloudConnectPosts` now, so changing the flag after the
        // call does not change a reply already queued.
        later([done = std::move(done), posted = cloudConnectPosts] { done(posted); });
    }
}

void FakeAgent::connectCloudDeviceWithPassword(const Device& device, std::string password,
                                               std::function<void()> done) {
    record("connectCloudDeviceWithPassword(" + deviceText(device) + ", " + password + ")");
    later(std::move(done));
}

bool FakeAgent::cloudSignInEnded() {
    record("cloudSignInEnded");
    // Logs the query and answers whatever the test set in `cloudConnectEnded`.
    return cloudConnectEnded;
}

void FakeAgent::sendAction(const ZoneScene& scene, TriggerCommand command,
                           std::optional<ControlIdentifier> control,
                           const SceneActionOptions& options) {
    record("sendAction(" + sceneText(scene) + ", " + std::string(command.name()) + ", " +
           (control ? std::string(control->name()) : std::string("none")) + ", " +
           optionsText(options) + ")");
}

void FakeAgent::sendBrond1Button(Brond1SceneButton sceneButton, Brond1OtherButton otherButton,
                                 std::uint8_t value) {
    record("sendBrond1Button(" + std::string(sceneButton.name()) + ", " +
           std::string(otherButton.name()) + ", " + std::to_string(value) + ")");
}

void FakeAgent::sendBrondButton(ButtonEvent event, std::uint8_t buttonCode, std::uint16_t value) {
    record("sendBrondButton(" + std::string(event.name()) + ", " + std::to_string(buttonCode) +
           ", " + std::to_string(value) + ")");
}

void FakeAgent::requestInitialStatus() {
    record("requestInitialStatus");
}

void FakeCloudAccount::restoreSession(Done done) {
    log_.push_back("restoreSession");
    later(std::move(done));
}

void FakeCloudAccount::signOut(SignOutOptions options, Done done) {
    log_.push_back(std::string("signOut(") + (options.revoke ? "revoke" : "norevoke") + ", " +
                   (options.clearWebViewCache ? "clearcache" : "keepcache") + ")");
    later(std::move(done));
}

void FakeCloudAccount::deleteAccount(Done done) {
    log_.push_back("deleteAccount");
    later(std::move(done));
}

void FakeCloudAccount::fetchCloudSites(SitesCallback done) {
    log_.push_back("fetchCloudSites");
    if (done) {
        // The site list is copied at call time, including an empty optional, which reaches the
        // callback as no sites.
        later([done = std::move(done), sites = sites] { done(sites); });
    }
}

namespace {

std::string slotText(ColourOrder slot, std::optional<Argb> colour) {
    return std::string(slot.name()) + ", " + (colour ? hex(*colour) : std::string("none"));
}

std::string placeText(std::int64_t serial, int sceneIndex, int zoneIndex) {
    // Same zone-then-scene order as `sceneText`, although the parameters arrive scene first.
    return std::to_string(serial) + ", scene " + std::to_string(zoneIndex) + "/" +
           std::to_string(sceneIndex);
}

}  // namespace

void FakeFavourites::setFavourite(std::int64_t serial, int sceneIndex, int zoneIndex, bool flag,
                                  WriteDone done) {
    log_.push_back("setFavourite(" + placeText(serial, sceneIndex, zoneIndex) + ", " +
                   (flag ? "true" : "false") + ")");
    if (done) {
        // Every write reports success; there is no way to make these fakes fail.
        later([done = std::move(done)] { done(true); });
    }
}

void FakeFavourites::setWheelColour(ColourOrder slot, std::optional<Argb> colour,
                                    std::int64_t serial, int sceneIndex, int zoneIndex,
                                    WriteDone done) {
    log_.push_back("setWheelColour(" + slotText(slot, colour) + ", " +
                   placeText(serial, sceneIndex, zoneIndex) + ")");
    if (done) {
        later([done = std::move(done)] { done(true); });
    }
}

void FakeFavourites::setTemperatureColour(ColourOrder slot, std::optional<Argb> colour,
                                          std::int64_t serial, int sceneIndex, int zoneIndex,
                                          WriteDone done) {
    log_.push_back("setTemperatureColour(" + slotText(slot, colour) + ", " +
                   placeText(serial, sceneIndex, zoneIndex) + ")");
    if (done) {
        later([done = std::move(done)] { done(true); });
    }
}

// Each maker captures `this`, so the FakeServices must outlive the AppServices it owns; member
// order guarantees that, since `services_` is declared last and destroyed first.
FakeServices::FakeServices(Agent agentKind) {
    AppServices::Makers makers;
    makers.makeCloudAgent = [this]() -> std::unique_ptr<CloudAccount> {
        auto cloud = std::make_unique<FakeCloudAccount>(calls_);
        // The raw pointer stays valid only while AppServices keeps the object; after
        // `destroyServices()` it dangles.
        cloud_ = cloud.get();
        return cloud;
    };
    makers.makeFavourites = [this]() -> std::unique_ptr<FavouritesWriter> {
        auto favourites = std::make_unique<FakeFavourites>(calls_);
        favourites_ = favourites.get();
        return favourites;
    };
    makers.makeAgent =
        [this, agentKind](AppStateNotifiers& notifiers) -> std::unique_ptr<ControllerAgent> {
        if (agentKind == Agent::scripted) {
            // The scripted path makes the real agent on the test's worker and leaves `agent_`
            // null, which is what `agent()` checks.
            return std::make_unique<ControllerRemoteAgent>(notifiers, worker_.spawner());
        }
        auto agent = std::make_unique<FakeAgent>(calls_, notifiers);
        agent_ = agent.get();
        return agent;
    };
    makers.loadSettings = [this] {
        ++settingsLoads;
        // Lets a test tell whether settings were loaded before or after the root view was built.
        rootViewExistedAtLoad = test::appNavigator() != nullptr;
        // A store the test assigned beforehand is kept; otherwise a fresh in-memory one is made on
        // the first load and reused on later ones.
        if (!secrets) {
            secrets = std::make_shared<MemorySecretStore>();
        }
        return AppSettings::load(Preferences(folder_.filePath(QStringLiteral("preferences.ini"))),
                                 secrets);
    };
    // Returns a copy of `interfaces` as it is when the shell asks, so a test may change the list
    // any time before that.
    makers.listInterfaces = [this] { return interfaces; };
    services_ = std::make_unique<AppServices>(std::move(makers));
}

// Members go in reverse order: `services_` first, so the fakes' destructors log into `calls_`
// while it still exists and the real agent ends before `worker_`.
FakeServices::~FakeServices() = default;

FakeAgent& FakeServices::agent() {
    // Asking AppServices for its agent forces the maker to run, which fills `agent_` when the fake
    // kind is used.
    services_->agent();
    if (agent_ == nullptr) {
        std::abort();  // a scripted agent has no recording fake
    }
    return *agent_;
}

}  // namespace qr::test

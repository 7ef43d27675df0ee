/*
 * Tests how the engine logs in to a simulated controller over its worker link and how it reports
 * each way a login ends. A test installs a login handler on the simulated controller, builds a
 * device record the way discovery would, and posts a connect request to the worker. It then reads
 * the events the worker posted back, the engine's processor state and the frames the controller
 * received. Fixtures whose constructor switches to manual time let deadline tests move the
 * engine's clock themselves.
 */
#include "device/model/DeviceClasses.hpp"
#include "engine/EngineFixture.hpp"

namespace qr {
namespace {

using namespace qr::test;

class Login : public EngineLab {
protected:
    // Declared before `sim` because members are built in declaration order, and the simulated
    // controller is built from this identity.
    SimIdentity identity{.identifier = DeviceIdentifier::talvo11A, .serial = 5001, .name = "Stage"};
    HostedSimController sim{host, identity};

    // Installs a login handler on the simulated controller. When no key is given it uses the lab
    // key that EngineLab::SetUp sets, so tests need only name a password. The returned record
    // counts salt requests and good signatures.
    std::shared_ptr<SimLoginRecord> withLogin(SimLogin login = {}) {
        if (login.key.empty()) {
            login.key = kLabLoginKey;
        }
        return installLogin(*sim, login);
    }
};

TEST_F(Login, RightPasswordConnectsWithAVerifiedSignature) {
    auto login = withLogin({.password = "open sesame"});
    auto device = simDevice(identity, host.hostAddress());
    connect(*device, "open sesame");
    ASSERT_EQ(events(),
              (std::vector<std::string>{"Event.deviceConnecting", "Event.deviceConnected"}));
    EXPECT_EQ(eventMessages()[1]->device->address(), host.hostAddress());
    EXPECT_EQ(login->saltRequests, 1);
    EXPECT_EQ(login->goodSignatures, 1);
    EXPECT_EQ(state(), ProcessorState::connected);
    // The authentication reuses the salt reply's message id.
    const auto salt = sim->waitForFrame(OpCode::tcpGetSalt, ms(100));
    const auto auth = sim->waitForFrame(OpCode::tcpAuthenticate, ms(100));
    ASSERT_TRUE(salt && auth);
    const Bytes saltBody = salt->body();
    const Bytes authBody = auth->body();
    // Compares the leading 8 bytes of the salt frame's body with those of the authentication
    // frame's body.
    EXPECT_EQ(Bytes(saltBody.begin(), saltBody.begin() + 8),
              Bytes(authBody.begin(), authBody.begin() + 8));
    // Neither the password nor the login key may appear anywhere in the captured log.
    EXPECT_FALSE(log.contains("open sesame"));
    EXPECT_FALSE(log.contains(kLabLoginKey));
}

TEST_F(Login, WrongPasswordIsRefusedWithTheDeviceAndTheLinkCloses) {
    withLogin({.password = "right"});
    auto device = simDevice(identity, host.hostAddress());
    // Posted directly rather than through connect(), which would fail waiting for deviceConnected.
    post<ConnectLocalWorkerMessage>(*device, std::string("wrong"));
    ASSERT_TRUE(waitForEvent(Event::responseStatusInvalidLoginPassword));
    const auto refused = eventMessages().back();
    // Unlike the salt-stage refusal in the next test, this event carries the device.
    ASSERT_NE(refused->device, nullptr) << "an authentication refusal names the device";
    EXPECT_EQ(state(), ProcessorState::disconnected);
    // The quit goes out only for a connected device; the link itself closes.
    ASSERT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
}

TEST_F(Login, SaltStatusIsReportedWithoutADevice) {
    withLogin({.saltStatus = ResponseStatus::invalidLoginPassword});
    auto device = simDevice(identity, host.hostAddress());
    post<ConnectLocalWorkerMessage>(*device, std::nullopt);
    ASSERT_TRUE(waitForEvent(Event::responseStatusInvalidLoginPassword));
    // A status in the salt reply comes before any device is named, so the event has none.
    EXPECT_EQ(eventMessages().back()->device, nullptr);
    EXPECT_EQ(state(), ProcessorState::disconnected);
    ASSERT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
}

class LoginOnManualTime : public Login {
protected:
    // Must run in the constructor: WorkerLink::SetUp spawns the worker on the manual scheduler
    // only if it already exists.
    LoginOnManualTime() { useManualTime(); }
};

TEST_F(LoginOnManualTime, ForgedUdpReplyDoesNotConnectAndTheSaltDeadlineHolds) {
    withLogin({.answerSalt = false});
    auto device = simDevice(identity, host.hostAddress());
    post<ConnectLocalWorkerMessage>(*device, std::nullopt);
    ASSERT_TRUE(sim->waitForFrame(OpCode::tcpGetSalt, ms(3000)));
    // Any host can send a datagram that looks like the awaited reply.
    Bytes forged = simFrame(DeviceIdentifier::talvo11A, 71, Bytes(8, 0));
    forged.insert(forged.end(), 4 + 32, 0);
    // deliver() returns once the pass woken by the datagram has run, so the check below sees what
    // that pass did.
    deliver([&] { sim->sendUdp(host.programAddress(), 2430, forged); });
    // The salt request went out on a stopped clock, so the deadline is 10000 ms away: at 9990 the
    // engine is still connecting, and the 10 ms after that reach it.
    advance(9990);
    EXPECT_EQ(state(), ProcessorState::connecting) << "neither connected nor timed out yet";
    advance(10);
    ASSERT_TRUE(waitForEvent(Event::errorTimeout));
    EXPECT_EQ(events(), (std::vector<std::string>{"Event.deviceConnecting", "Event.errorTimeout"}));
    EXPECT_EQ(eventMessages().back()->message, "Timed out waiting for salt");
    EXPECT_TRUE(log.contains("E RemoteAgentProcessor : Timed out waiting for salt "));
    ASSERT_TRUE(waitUntil([&] { return !sim->clientConnected(); }));
}

TEST_F(Login, ConnectingAnotherDeviceDisconnectsTheFirstWithQuit) {
    withLogin();
    // A second lab host carries the other controller. Its login is installed directly because
    // withLogin() only serves `sim`.
    LabHost second(2);
    SimIdentity otherIdentity{.identifier = DeviceIdentifier::talvo11B, .serial = 6, .name = "B"};
    HostedSimController other(second, otherIdentity);
    installLogin(*other, {.key = kLabLoginKey});
    auto first = simDevice(identity, host.hostAddress());
    connect(*first);
    // Drops the first connection's events so the list below starts at the second connect.
    received.clear();
    auto next = simDevice(otherIdentity, second.hostAddress());
    connect(*next);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"Event.deviceDisconnected", "Event.deviceConnecting",
                                        "Event.deviceConnected"}));
    // The disconnect event names the first device, at the first host's address.
    EXPECT_EQ(eventMessages()[0]->device->address(), host.hostAddress());
    EXPECT_TRUE(sim->waitForFrame(OpCode::quit, ms(2000)));
}

TEST_F(Login, UdpDevicesConnectAtOnceAndABrond1ByItsPassword) {
    LabHost second(2);
    SimIdentity talvo7{.identifier = DeviceIdentifier::talvo7B, .serial = 77, .name = "Bar"};
    auto bar = simDevice(talvo7, second.hostAddress());
    // No login handler is installed, yet the Talvo 7 connects at once.
    connect(*bar);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"Event.deviceConnecting", "Event.deviceConnected"}));

    SimIdentity brond{.identifier = DeviceIdentifier::brondU1,
                      .serial = 4000,
                      .name = "Panel",
                      .devicePassword = "1234"};
    auto panel = simDevice(brond, second.hostAddress());
    // Drops the first device's events, including its deviceConnected.
    received.clear();
    post<ConnectLocalWorkerMessage>(*panel, std::string("9999"));
    ASSERT_TRUE(waitForEvent(Event::responseStatusInvalidLoginPassword));
    EXPECT_EQ(state(), ProcessorState::disconnected);
    // Clears again so the wait inside connect() can only be met by the panel's own
    // deviceConnected.
    received.clear();
    connect(*panel, std::string("1234"));
}

TEST_F(Login, StoredBrond1IsCheckedAgainstTheDiscoveredRecord) {
    LabHost second(2);
    HostedSimController brondSim(second, SimIdentity{.identifier = DeviceIdentifier::brondU1,
                                                     .serial = 4000,
                                                     .name = "Panel",
                                                     .devicePassword = "1234"});
    // Rebuilt from storage: the password is unknown.
    auto stored = DeviceCreator::createDevice(DeviceIdentifier::brondU1, 0, "Panel", 4000,
                                              second.hostAddress());
    ASSERT_FALSE(dynamic_cast<const Brond1Device&>(*stored).isPasswordKnown());
    post<SelectDeviceSetWorkerMessage>(DeviceSet::controllers, true);
    post<ConnectLocalWorkerMessage>(*stored, std::string("1234"));
    ASSERT_TRUE(waitForEvent(Event::deviceConnecting));
    // Lets every due pass finish, so the state read below is the one the engine settles in.
    settle();
    EXPECT_EQ(state(), ProcessorState::connecting) << "it waits for discovery to find the panel";
    // Discovery starts only now; the panel's reply lets the waiting connect finish.
    post<StartPollingWorkerMessage>();
    ASSERT_TRUE(waitForEvent(Event::deviceConnected));
}

}  // namespace
}  // namespace qr

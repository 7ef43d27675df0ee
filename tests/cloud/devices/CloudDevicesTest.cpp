/*
 * Checks how CloudAgent reads the cloud's site list and a device's remote-access record, and how
 * it stores a device password, against a scripted test server. Each test signs in through the
 * fixture, scripts replies with the CloudDevicesSupport helpers, and calls the agent through small
 * wrappers (fetchSites, fetchInfo, storePassword) that block until the agent's callback runs. It
 * then compares the result with expected values and inspects the server's recorded requests and
 * the log lines. seen() reduces every listed device to a SeenDevice for comparison and fails for
 * any device that is not a CloudTalvo11Device. Tests that loop over cases reuse one signed-in
 * session and script a fresh reply before each call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cloud/devices/CloudDevicesSupport.hpp"
#include "device/model/DeviceClasses.hpp"
#include "support/CloudTestSupport.hpp"

namespace qr::test {
namespace {

using CloudDevices = CloudServerTest;

// The values of a listed device that the tests compare; the defaulted == compares every field.
struct SeenDevice {
    std::string name;
    std::string identifier;
    std::string type;
    std::string remoteId;
    std::int64_t serial;
    int firmwareVersion;
    std::string address;

    friend bool operator==(const SeenDevice&, const SeenDevice&) = default;
};

// gtest finds this through argument-dependent lookup, so a failed comparison prints each device as
// one line of its fields.
void PrintTo(const SeenDevice& d, std::ostream* out) {
    *out << d.name << " " << d.identifier << " " << d.type << " " << d.remoteId << " " << d.serial
         << " " << d.firmwareVersion << " " << d.address;
}

// Every listed device must be of the cloud class; its values as seen.
std::vector<SeenDevice> seen(const CloudSite& site) {
    std::vector<SeenDevice> out;
    for (const DevicePtr& device : site.devices) {
        // A device of another class records a failure and is left out, so the comparison that
        // follows fails as well.
        const auto* cloud = dynamic_cast<const CloudTalvo11Device*>(device.get());
        EXPECT_NE(cloud, nullptr) << device->text();
        if (cloud == nullptr) {
            continue;
        }
        out.push_back({cloud->name(), std::string(cloud->identifier().name()),
                       std::string(cloud->type().name()), cloud->remoteId(), cloud->serial(),
                       cloud->firmwareVersion(), cloud->address().toString()});
    }
    return out;
}

// `text` with its one `from` replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced. A missing pattern records a failure and returns the
    // text unchanged, so a mistyped pattern cannot quietly test the unmodified JSON.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::string> siteNames(const std::vector<CloudSite>& sites) {
    std::vector<std::string> out;
    for (const CloudSite& s : sites) {
        out.push_back(s.name);
    }
    return out;
}

// Same pattern as fetchSites: std::nullopt stands both for "the agent gave nothing" and for "no
// answer in time".
std::optional<APIGetWrbCloudInstanceInfoData> fetchInfo(CloudAgent& agent, const std::string& uid) {
    bool finished = false;
    std::optional<APIGetWrbCloudInstanceInfoData> out;
    agent.fetchInstanceInfo(uid, [&](std::optional<APIGetWrbCloudInstanceInfoData> info) {
        out = std::move(info);
        finished = true;
    });
    EXPECT_TRUE(waitUntil([&] { return finished; }, 20000)) << "the record did not come";
    return out;
}

// std::nullopt only when no answer came; otherwise it holds whether the agent reported the
// password as accepted.
std::optional<bool> storePassword(CloudAgent& agent, const std::string& uid,
                                  const std::string& password) {
    std::optional<bool> out;
    agent.setDevicePassword(uid, password, [&](bool accepted) { out = accepted; });
    EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 20000)) << "no answer";
    return out;
}

// With nothing scripted the server sends its own list. The site survives with its name but without
// its device, and no "Skipped" line is logged, because an unsupported kind is not a fault of the
// record.
TEST_F(CloudDevices, DeviceOfAnUnknownKindLeavesItsSiteEmpty) {
    signIn();
    // The server's own list: one site whose one device is a "Mero2A".
    const auto sites = fetchSites(*agent);

    ASSERT_TRUE(sites.has_value());
    EXPECT_EQ(siteNames(*sites), std::vector<std::string>{"Stage"});
    EXPECT_TRUE(sites->at(0).devices.empty());
    const auto calls = server.requests("summary");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(text(calls[0].value(QLatin1String("path"))), "/core/V3/CloudControl/brief");
    EXPECT_EQ(headerOf(calls[0], "authorization"), std::string("Bearer ") + seedAccess);
    EXPECT_EQ(calls[0].value(QLatin1String("problems")).toArray().size(), 0);
    EXPECT_TRUE(linesWith("Skipped").empty());
}

TEST_F(CloudDevices, SitesKeepTheirOrderAndHoldOnlyCloudDevices) {
    signIn();
    // Of the typeNames, "MERO2" (the default) and "MERO1" are read as mero2A and mero1A, while
    // "Mero2A", "TALVO11" and "KORV" are dropped, so the match is exact and case-sensitive. An
    // empty site stays in its place.
    scriptReply(server, "summary", 200,
                summaryJson({
                    siteJson("s-1", "Stage",
                             {{},
                              {.uid = R"("d-3")", .typeName = "Mero2A", .name = "Case"},
                              {.uid = R"("d-4")",
                               .typeName = "MERO1",
                               .serial = R"("77")",
                               .hostname = R"("10.20.30.41")",
                               .name = "Wall",
                               .versionInt = 300},
                              {.uid = R"("d-5")", .typeName = "TALVO11", .name = "Local"}}),
                    siteJson("s-2", "Empty", {}),
                    siteJson("s-3", "Elsewhere", {{.uid = R"("d-6")", .typeName = "KORV"}}),
                }));

    const auto sites = fetchSites(*agent);

    ASSERT_TRUE(sites.has_value());
    EXPECT_EQ(siteNames(*sites), (std::vector<std::string>{"Stage", "Empty", "Elsewhere"}));
    EXPECT_EQ(seen(sites->at(0)),
              (std::vector<SeenDevice>{
                  {"Roof", "mero2A", "mero2A", "d-2", 9001, 10203, "10.20.30.40"},
                  {"Wall", "mero1A", "mero1A", "d-4", 77, 300, "10.20.30.41"},
              }));
    EXPECT_TRUE(sites->at(1).devices.empty());
    EXPECT_TRUE(sites->at(2).devices.empty());
    EXPECT_TRUE(linesWith("Skipped").empty()) << "other kinds are no fault of the record";
}

// A serial must be plain decimal digits that fit: a sign, a blank, hex, an empty text and a
// 20-digit value are all refused. A host must be a dotted IPv4 address of four parts, each at most
// 255.
TEST_F(CloudDevices, BadRecordIsSkippedAndTheOthersStay) {
    signIn();
    // Error lines end in a blank where no error text follows.
    const std::string serialLine =
        "E CloudAgent : Skipped the cloud device Bad: its serial is not a decimal number ";
    const std::string hostLine =
        "E CloudAgent : Skipped the cloud device Bad: its host name is not an IP address ";
    struct Case {
        std::string serial;
        std::string hostname;
        std::string line;
    };
    const std::vector<Case> cases{
        {R"("12a")", R"("10.0.0.7")", serialLine},
        {R"("-5")", R"("10.0.0.7")", serialLine},
        {R"("+5")", R"("10.0.0.7")", serialLine},
        {R"(" 5")", R"("10.0.0.7")", serialLine},
        {R"("5 ")", R"("10.0.0.7")", serialLine},
        {R"("0x1F")", R"("10.0.0.7")", serialLine},
        {R"("")", R"("10.0.0.7")", serialLine},
        {R"("99999999999999999999")", R"("10.0.0.7")", serialLine},
        {R"("9002")", R"("relay.example.test")", hostLine},
        {R"("9002")", R"("10.0.0")", hostLine},
        {R"("9002")", R"("10.0.0.256")", hostLine},
        {R"("9002")", R"("fe80::1")", hostLine},
        {R"("9002")", R"("")", hostLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial + " " + c.hostname);
        // Only lines logged after this point count, so each case must add exactly one line: its
        // own error.
        const std::size_t before = log.lines().size();
        scriptReply(
            server, "summary", 200,
            summaryJson({siteJson(
                "s-1", "Stage",
                {{.uid = R"("d-9")", .serial = c.serial, .hostname = c.hostname, .name = "Bad"},
                 {}})}));

        const auto sites = fetchSites(*agent);

        ASSERT_TRUE(sites.has_value());
        ASSERT_EQ(sites->size(), 1u);
        EXPECT_EQ(seen(sites->at(0)), (std::vector<SeenDevice>{{"Roof", "mero2A", "mero2A", "d-2",
                                                                9001, 10203, "10.20.30.40"}}));
        const auto lines = log.lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before),
                                           lines.end()),
                  std::vector<std::string>{c.line});
    }
}

TEST_F(CloudDevices, RecordWithoutUidIsSkipped) {
    signIn();
    // A null uid drops that record alone; the default device listed after it is still read.
    scriptReply(server, "summary", 200,
                summaryJson({siteJson("s-1", "Stage", {{.uid = "null", .name = "Nameless"}, {}})}));

    const auto sites = fetchSites(*agent);

    ASSERT_TRUE(sites.has_value());
    ASSERT_EQ(sites->size(), 1u);
    EXPECT_EQ(
        seen(sites->at(0)),
        (std::vector<SeenDevice>{{"Roof", "mero2A", "mero2A", "d-2", 9001, 10203, "10.20.30.40"}}));
}

// A part that does not read (a string where a boolean belongs, an unknown protocol, a body that is
// not an object, null data, or a numeric serial) voids the whole list, rather than leaving out one
// site.
TEST_F(CloudDevices, ListThatDoesNotReadGivesNone) {
    signIn();
    const std::string textIsMine =
        replaced(siteJson("s-1", "Stage", {{}}), R"("isMine":true)", R"("isMine":"true")");
    const std::string wsProtocol = replaced(
        siteJson("s-1", "Stage", {{}}), R"("defaultProtocol":"tcp")", R"("defaultProtocol":"ws")");
    struct Case {
        int status;
        std::string body;
    };
    const std::vector<Case> cases{
        {200, summaryJson({textIsMine})},
        {200, summaryJson({wsProtocol})},
        {200, "not json"},
        {200, "[]"},
        {200, ""},
        {500, R"({"$metadata":null,"data":null,"errors":[]})"},
        {404, summaryJson({siteJson("s-1", "Stage", {{.serial = R"(9001)"}})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        scriptReply(server, "summary", c.status, c.body);
        EXPECT_EQ(fetchSites(*agent), std::nullopt);
    }
}

TEST_F(CloudDevices, ErrorStatusWithAListStillReads) {
    // The body decides, not the status: the caller has logged the status.
    signIn();
    scriptReply(server, "summary", 500, summaryJson({siteJson("s-1", "Stage", {{}})}));

    const auto sites = fetchSites(*agent);

    ASSERT_TRUE(sites.has_value());
    EXPECT_EQ(siteNames(*sites), std::vector<std::string>{"Stage"});
    EXPECT_EQ(sites->at(0).devices.size(), 1u);
    // The list is read, yet the call is still reported as a failed response with status 500.
    EXPECT_EQ(results.back(), (ReportedResult{false, 500, ResultType::responseError}));
}

// Without a sign-in each call answers at once with nothing, or false for the password. The server
// saw only the ping sent afterwards, so none of them went out, and no result was reported.
TEST_F(CloudDevices, WithoutAClientNothingIsAsked) {
    EXPECT_EQ(fetchSites(*agent), std::nullopt);
    EXPECT_EQ(fetchInfo(*agent, "d-2"), std::nullopt);
    EXPECT_EQ(storePassword(*agent, "d-2", "pw-1"), false);
    ping();
    EXPECT_EQ(routes(), std::vector<std::string>{"ping"});
    EXPECT_TRUE(results.empty());
}

TEST_F(CloudDevices, InstanceInfoOfTheDevice) {
    signIn();

    const auto info = fetchInfo(*agent, "d-2");

    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->canBeUsed);
    EXPECT_EQ(info->websocketDomain, "agent.example.test");
    EXPECT_EQ(info->websocketPort, 443);
    EXPECT_EQ(info->websocketPath, "/agent/socket.io");
    EXPECT_EQ(info->token, "device-link-token");
    EXPECT_EQ(info->uid, "d-2");
    // The lookup goes to /core/V2/Devices/<uid>/PLD with the bearer token of the session.
    expectOneInstanceCall(server, "/core/V2/Devices/d-2/PLD", seedAccess);
}

TEST_F(CloudDevices, InstanceInfoThatDoesNotReadGivesNone) {
    signIn();
    // Dropping websocketHost leaves a record without a required field, so it gives nothing, the
    // same as a null domain.
    const std::string noHost = replaced(instanceJson({}), R"("websocketHost":"agent-host",)", "");
    struct Case {
        int status;
        std::string body;
    };
    const std::vector<Case> cases{
        {200, noHost},
        {200, instanceJson({.domain = "null"})},
        {200, "{"},
        {403, R"({"$metadata":null,"data":null,"errors":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        scriptReply(server, "instance", c.status, c.body);
        EXPECT_EQ(fetchInfo(*agent, "d-2"), std::nullopt);
    }
}

TEST_F(CloudDevices, PasswordIsStoredOnlyWithA200) {
    signIn();
    struct Case {
        std::string replies;  // none: the server's own 200
        bool accepted;
    };
    // Only the server's own 200 counts as stored; 204, 201, 500, 429 and a pair of 401 replies all
    // give false.
    const std::vector<Case> cases{
        {"", true},
        {R"([{"status":204}])", false},
        {R"([{"status":201,"body":"{}"}])", false},
        {R"([{"status":500,"body":"{}"}])", false},
        {R"([{"status":429,"body":"{}"}])", false},
        {R"([{"status":401,"body":"{}"},{"status":401,"body":"{}"}])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies);
        if (!c.replies.empty()) {
            server.script("device", c.replies);
        }
        EXPECT_EQ(storePassword(*agent, "d-2", "pw a+b&c"), c.accepted);
    }
    const auto calls = server.requests("device");
    // At least one request per case; the case with two 401 replies queues a second answer for the
    // same route.
    ASSERT_GE(calls.size(), cases.size());
    EXPECT_EQ(text(calls[0].value(QLatin1String("method"))), "PUT");
    EXPECT_EQ(text(calls[0].value(QLatin1String("path"))), "/core/V2/Devices/d-2");
    // The body is form-encoded: the space becomes %20, "+" becomes %2B and "&" becomes %26.
    EXPECT_EQ(text(calls[0].value(QLatin1String("body"))), "password=pw%20a%2Bb%26c");
    EXPECT_EQ(calls[0].value(QLatin1String("problems")).toArray().size(), 0);
}

}  // namespace
}  // namespace qr::test

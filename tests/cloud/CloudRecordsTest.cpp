/*
 * Tests that the cloud records read core API JSON exactly as expected: they keep the members they
 * list and refuse wrong types, nulls, missing keys and unknown enumeration texts. Builder
 * functions assemble fixture text in which one member can be replaced. A Reader condenses the
 * parsed record into a short string, and the parameterized test turns any thrown exception into
 * its errorText instead, so success and refusal are compared the same way. The remaining tests
 * check the APIError fields, the list of missing keys, enumeration lookups, the PutDevice form
 * fields and the WebSocket address.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <string>

#include "cloud/CloudRecords.hpp"
#include "core/RemoteAccess.hpp"

namespace qr {
namespace {

// On malformed text the expectation fails but the test goes on. doc.object() of a document that
// did not parse is an empty object, so the reader then reports missing or null members rather than
// crashing.
QJsonObject parse(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Fixtures as the core API sends them; each case replaces one member.
const std::string metadata =
    R"({"status":200,"msg":"OK","resource":"r","method":"GET","environment":"prod",)"
    R"("name":"core","version":"2","date":"2026-01-01"})";
// statusCode is written as 400.0 to show that a whole-number double is read as the integer 400;
// stack is null and reads as none.
const std::string error =
    R"({"code":"E1","statusCode":400.0,"name":"Bad","text":"t","message":"m","stack":null})";

// typeId, serial and lat are inserted as raw JSON, so a case can pass a text, a null or a
// fraction. defaultProtocol is the whole member including its comma, so passing an empty string
// removes the key. The tcp port is written as 7000.0, and goodDevice expects it as 7000.
std::string device(const std::string& typeId = "12",
                   const std::string& defaultProtocol = R"("defaultProtocol":"tcp",)",
                   const std::string& serial = R"("9001")", const std::string& lat = "null") {
    return R"({"uid":"d-1","guid":null,"siteUid":"site-1","serial":)" + serial +
           R"(,"deviceUid":"dev-9001",)"
           R"("firmware":{"version":"1.2.3","versionInt":10203,"bcd":66051,"date":null},)"
           R"("typeId":)" +
           typeId +
           R"(,"typeName":"Mero2A","name":"Roof","lastTcpPingDate":null,)"
           R"("lastUdpPingDate":"2026-01-02","icon":null,)"
           R"("geolocation":{"city":null,"country":"TL","countryCode":null,"lat":)" +
           lat +
           R"(,"lon":2,"query":null,"region":null,"status":"ok"},)"
           R"("endpoint":{)" +
           defaultProtocol +
           R"("tcp":{"hostname":"relay","port":7000.0,"isTgn":false},)"
           R"("udp":{"hostname":"relay","port":7001,"isTgn":true}},)"
           R"("connectivityState":1,"deviceState":2})";
}

// devices is the inside of the JSON list; isMine and license are raw JSON, so a case can give a
// quoted text or a list.
std::string site(const std::string& devices, const std::string& isMine = "true",
                 const std::string& license = "null") {
    return R"({"guid":"g","uid":"site-1","name":"Stage","color":"#f00","icon":"star",)"
           R"("licenseUid":"l","ownerUid":"u","isMine":)" +
           isMine + R"(,"permissions":{},"license":)" + license + R"(,"devices":[)" + devices +
           "]}";
}

// Wraps the sites list under data and adds the shared metadata; errors is a raw JSON list.
std::string summary(const std::string& sites, const std::string& errors = "[]") {
    return R"({"$metadata":)" + metadata + R"(,"data":{"sites":)" + sites + R"(},"errors":)" +
           errors + "}";
}

// websocketHost is the whole member including its comma, so an empty string removes the key. The
// default permissions mix known texts, a null and the unknown text "owner", and city is null.
std::string instanceData(const std::string& websocketHost = R"("websocketHost":"agent-host",)",
                         const std::string& permissions = R"(["read","ccRemote",null,"owner"])") {
    return R"({"location":{"continent":"Europe","continentCode":"EU","country":"T",)"
           R"("countryCode":"TL","region":"R","regionName":"Rn","city":null,"lat":1.5,"lon":2},)"
           R"("canBeUsed":true,"websocketDomain":"agent.example.test",)" +
           websocketHost +
           R"("websocketPort":443,"websocketPath":"/agent/socket.io","uid":"dev-9001",)"
           R"("token":"t","userPermissions":)" +
           permissions + "}";
}

// Every instance carries exactly one error, the shared fixture, so readInstance can read
// errors.at(0).
std::string instance(const std::string& data, const std::string& meta = metadata) {
    return R"({"$metadata":)" + meta + R"(,"data":)" + data + R"(,"errors":[)" + error + "]}";
}

// Prints an unset value as "none", which lets the expected strings show absence.
std::string optionalText(const std::optional<std::string>& value) {
    return value ? *value : "none";
}

// What a read kept, in short, or the text form of its error.
using Reader = std::function<std::string(const QJsonObject&)>;

// Lists the site count, then each site's uid and name and, for each device, the fields a refusal
// case can alter: typeId, the tcp endpoint, firmware, and the optional UDP ping date.
const Reader readSummary = [](const QJsonObject& json) {
    const auto s = APIGetUserCloudControlSummary::fromJson(json);
    std::string out = "sites=" + std::to_string(s.data.sites.size());
    for (const auto& st : s.data.sites) {
        out += " site=" + st.uid + "/" + st.name;
        for (const auto& d : st.devices) {
            out += " device=" + d.deviceUid + " typeId=" + std::to_string(d.typeId) +
                   " tcp=" + d.endpoint.tcp.hostname + ":" + std::to_string(d.endpoint.tcp.port) +
                   " fw=" + d.firmware.version + "/" + std::to_string(d.firmware.bcd) +
                   " udpPing=" + optionalText(d.lastUdpPingDate);
        }
    }
    return out;
};

// std::to_string prints a double with six decimals, so a lat of 1.5 appears as "1.500000". A
// permission the reader does not know and a null permission both print as "none", which the
// Instance case shows as "read,ccRemote,none,none,".
const Reader readInstance = [](const QJsonObject& json) {
    const auto info = APIGetWrbCloudInstanceInfo::fromJson(json);
    std::string out = "status=" + std::to_string(info.metadata.status) + " uid=" + info.data.uid +
                      " port=" + std::to_string(info.data.websocketPort) +
                      " city=" + optionalText(info.data.location.city) +
                      " lat=" + std::to_string(info.data.location.lat) + " permissions=";
    for (const auto& p : info.data.userPermissions) {
        out += (p ? std::string(p->name()) : "none") + ",";
    }
    out += " errors=" + std::to_string(info.errors.size()) + "/" +
           std::to_string(info.errors.at(0).statusCode);
    return out;
};

// An unknown role text gives no role rather than an error, as the UserRoleOwner case shows, while
// a role of the wrong JSON type is refused.
const Reader readUser = [](const QJsonObject& json) {
    const auto user = CloudUser::fromJson(json);
    return "uid=" + user.uid + " name=" + optionalText(user.displayName) +
           " role=" + (user.role ? user.role->text() : "none");
};

// name is the test name suffix and what PrintTo shows. json is the full input text. outcome is
// either the reader's summary or the error text expected.
struct RecordCase {
    std::string name;
    Reader reader;
    std::string json;
    std::string outcome;
};

// The device part of the summary for an unchanged device(); several cases append it after the site
// part.
const std::string goodDevice =
    " device=dev-9001 typeId=12 tcp=relay:7000 fw=1.2.3/66051 udpPing=2026-01-02";

// Lets gtest label a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordReading : public ::testing::TestWithParam<RecordCase> {};

// Every std::exception is caught and turned into its errorText, so an unexpected refusal fails as
// a string mismatch instead of aborting the test.
TEST_P(RecordReading, KeepsWhatIsListedAndRefusesTheRest) {
    const RecordCase& c = GetParam();
    std::string outcome;
    try {
        outcome = c.reader(parse(c.json));
    } catch (const std::exception& e) {
        outcome = errorText(e);
    }
    EXPECT_EQ(outcome, c.outcome);
}

// The name generator uses each case's name, so names must be unique and valid as identifiers.
// Worked outcomes: a typeId of 7.9 is truncated to 7, while 1e12 is refused as out of range. A
// defaultProtocol that is null and one that is missing give the same error. A null license is
// accepted, but a list is refused. A missing uid is reported as found null.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecordReading,
    ::testing::Values(
        RecordCase{"Summary", readSummary, summary("[" + site(device()) + "]"),
                   "sites=1 site=site-1/Stage" + goodDevice},
        RecordCase{"SummaryWithoutSites", readSummary, summary("[]"), "sites=0"},
        RecordCase{"IsMineAsText", readSummary, summary("[" + site(device(), R"("true")") + "]"),
                   "JsonReadError: APIGetUserCloudControlSummarySite.isMine: expected a bool, "
                   "found a text"},
        RecordCase{"DefaultProtocolWs", readSummary,
                   summary("[" + site(device("12", R"("defaultProtocol":"ws",)")) + "]"),
                   "ArgumentError: `ws` is not one of the supported values: tcp, udp"},
        RecordCase{"DefaultProtocolNull", readSummary,
                   summary("[" + site(device("12", R"("defaultProtocol":null,)")) + "]"),
                   "ArgumentError: A value must be provided. Supported values: tcp, udp"},
        RecordCase{"DefaultProtocolMissing", readSummary,
                   summary("[" + site(device("12", "")) + "]"),
                   "ArgumentError: A value must be provided. Supported values: tcp, udp"},
        RecordCase{"FractionalTypeId", readSummary, summary("[" + site(device("7.9")) + "]"),
                   "sites=1 site=site-1/Stage device=dev-9001 typeId=7 tcp=relay:7000 "
                   "fw=1.2.3/66051 udpPing=2026-01-02"},
        RecordCase{"TypeIdAsText", readSummary, summary("[" + site(device(R"("7")")) + "]"),
                   "JsonReadError: APIGetUserCloudControlSummaryDevice.typeId: expected a "
                   "number, found a text"},
        RecordCase{"TypeIdOutOfRange", readSummary, summary("[" + site(device("1e12")) + "]"),
                   "JsonReadError: APIGetUserCloudControlSummaryDevice.typeId: "
                   "1000000000000.000000 is out of range"},
        RecordCase{"SerialNull", readSummary,
                   summary("[" + site(device("12", R"("defaultProtocol":"udp",)", "null")) + "]"),
                   "JsonReadError: APIGetUserCloudControlSummaryDevice.serial: expected a text, "
                   "found null"},
        RecordCase{
            "GeolocationLatAsText", readSummary,
            summary("[" + site(device("12", R"("defaultProtocol":"tcp",)", R"("1")", R"("1.5")")) +
                    "]"),
            "JsonReadError: APIGetUserCloudControlSummaryGeolocation.lat: expected a "
            "number, found a text"},
        RecordCase{"LicenseNull", readSummary, summary("[" + site(device(), "false", "null") + "]"),
                   "sites=1 site=site-1/Stage" + goodDevice},
        RecordCase{"LicenseList", readSummary, summary("[" + site(device(), "false", "[]") + "]"),
                   "JsonReadError: APIGetUserCloudControlSummarySite.license: expected an "
                   "object, found a list"},
        RecordCase{"SitesNull", readSummary, summary("null"),
                   "JsonReadError: APIGetUserCloudControlSummaryData.sites: expected a list, "
                   "found null"},
        RecordCase{"DeviceNotAnObject", readSummary, summary("[" + site("5") + "]"),
                   "JsonReadError: APIGetUserCloudControlSummarySite.devices: expected a list of "
                   "objects, found a number"},
        RecordCase{"ErrorWithMissingKeys", readSummary,
                   summary("[]", R"([{"code":"E","statusCode":1,"text":"t"}])"),
                   "MissingRequiredKeysError: Required keys are missing: name, message."},
        RecordCase{"MetadataWithoutDate", readSummary,
                   R"({"$metadata":{"status":200,"msg":"OK","resource":"r","method":"GET",)"
                   R"("environment":"p","name":"c","version":"2"},"data":{"sites":[]},)"
                   R"("errors":[]})",
                   "MissingRequiredKeysError: Required keys are missing: date."},
        RecordCase{"Instance", readInstance, instance(instanceData()),
                   "status=200 uid=dev-9001 port=443 city=none lat=1.500000 "
                   "permissions=read,ccRemote,none,none, errors=1/400"},
        RecordCase{"InstanceWithoutWebsocketHost", readInstance, instance(instanceData("")),
                   "MissingRequiredKeysError: Required keys are missing: websocketHost."},
        RecordCase{"InstanceWebsocketHostNull", readInstance,
                   instance(instanceData(R"("websocketHost":null,)")),
                   "JsonReadError: APIGetWrbCloudInstanceInfoData.websocketHost: expected a "
                   "text, found null"},
        RecordCase{"InstancePermissionNumber", readInstance,
                   instance(instanceData(R"("websocketHost":"h",)", "[5]")),
                   "JsonReadError: A user permission must be a text or null, found a number"},
        RecordCase{
            "InstanceMetadataStatusNull", readInstance,
            instance(instanceData(), R"({"status":null,"msg":"","resource":"","method":"",)"
                                     R"("environment":"","name":"","version":"","date":""})"),
            "JsonReadError: APIMetadata.status: expected a number, found null"},
        RecordCase{"User", readUser,
                   R"({"uid":"u-1","displayName":"Ada","email":null,"role":"standardUser"})",
                   "uid=u-1 name=Ada role=UserRoleType.standardUser"},
        RecordCase{"UserRoleOwner", readUser, R"({"uid":"u-1","role":"owner"})",
                   "uid=u-1 name=none role=none"},
        RecordCase{"UserRoleNumber", readUser, R"({"uid":"u-1","role":1})",
                   "JsonReadError: CloudUser.role: expected a text, found a number"},
        RecordCase{"UserWithoutUid", readUser, R"({"displayName":"Ada"})",
                   "JsonReadError: CloudUser.uid: expected a text, found null"}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return p.param.name; });

// The designated initializers compare the whole record at once: 400.0 becomes 400 and the null
// stack becomes none.
TEST(CloudRecords, ErrorKeepsEveryMemberAndANullStack) {
    EXPECT_EQ(APIError::fromJson(parse(error)), (APIError{.code = "E1",
                                                          .statusCode = 400,
                                                          .name = "Bad",
                                                          .text = "t",
                                                          .message = "m",
                                                          .stack = std::nullopt}));
}

// msg is null but is absent from the list, so a present null value counts as supplied for this
// check; only keys that do not appear at all are reported.
TEST(CloudRecords, MissingKeysAreListedInTheError) {
    try {
        APIMetadata::fromJson(parse(R"({"status":1,"msg":null,"name":"n"})"));
        FAIL() << "read without its keys";
    } catch (const MissingRequiredKeysError& e) {
        EXPECT_EQ(e.missingKeys(), (std::vector<std::string>{"resource", "method", "environment",
                                                             "version", "date"}));
    }
}

// Lookups match the JSON text exactly, case included, so "Admin" and "Read" give none. The delete
// permission is spelled delete_ because delete is a C++ keyword.
TEST(CloudRecords, EnumerationLookupsFollowTheJsonTexts) {
    EXPECT_EQ(userRoleTypeFromJson("admin"), UserRoleType::admin);
    EXPECT_EQ(userRoleTypeFromJson("standardUser"), UserRoleType::standardUser);
    EXPECT_EQ(userRoleTypeFromJson("Admin"), std::nullopt);
    EXPECT_EQ(decodeEndpointProtocolType(QJsonValue(QStringLiteral("udp"))),
              APIGetUserCloudControlSummaryEndpointProtocolType::udp);
    using Permission = APIGetWrbCloudInstanceInfoUserPermissionsData;
    const std::vector<std::pair<const char*, Permission>> permissions{
        {"read", Permission::read},
        {"write", Permission::write},
        {"delete", Permission::delete_},
        {"ccRemote", Permission::ccRemote},
        {"ccRemoteAdvanced", Permission::ccRemoteAdvanced},
        {"ccWriteSettings", Permission::ccWriteSettings},
        {"ccFwUpgrade", Permission::ccFwUpgrade},
        {"ccManageShow", Permission::ccManageShow},
        {"ccManageVirtualScene", Permission::ccManageVirtualScene},
        {"ccManageAutomations", Permission::ccManageAutomations},
    };
    for (const auto& [json, permission] : permissions) {
        EXPECT_EQ(decodeUserPermission(QJsonValue(QLatin1String(json))), permission) << json;
    }
    EXPECT_EQ(decodeUserPermission(QJsonValue(QStringLiteral("Read"))), std::nullopt);
}

// An empty password is still written as a field; only a password that was never set leaves the
// form empty.
TEST(CloudRecords, PutDeviceWritesThePasswordOnlyWhenSet) {
    EXPECT_EQ(APIPutDevice{.password = "a+b"}.toJson(), (FormFields{{"password", "a+b"}}));
    EXPECT_EQ(APIPutDevice{.password = ""}.toJson(), (FormFields{{"password", ""}}));
    EXPECT_TRUE(APIPutDevice{}.toJson().empty());
}

// The address uses the wss scheme with the domain and port joined by ':', and an IP address is
// joined the same way as a name.
TEST(CloudRecords, WebSocketAddressJoinsDomainAndPort) {
    EXPECT_EQ(webSocketAddress("agent.example.test", 443), "wss://agent.example.test:443");
    EXPECT_EQ(webSocketAddress("10.99.0.2", 8443), "wss://10.99.0.2:8443");
}

}  // namespace
}  // namespace qr

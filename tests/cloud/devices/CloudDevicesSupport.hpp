/*
 * Builds the JSON texts the cloud test server answers with (device records, sites, the site
 * summary inside the core API's envelope, and remote-access records) and helps tests script that
 * server and read back what it saw. A test fills a DeviceRecord or InstanceRecord, whose defaults
 * describe one device "Roof" with remote id "d-2", turns it into text with deviceJson, siteJson
 * and summaryJson or with instanceJson, and queues it with scriptReply for the next request of a
 * route. fetchSites then asks the agent for the site list and blocks until its callback runs,
 * while expectOneInstanceCall and headerOf check the requests the server recorded. All texts are
 * joined raw with no escaping, so a field meant as JSON must already be valid JSON text and a
 * quoted field must hold no quote.
 */
#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/CloudAgent.hpp"
#include "device/model/DeviceCreator.hpp"
#include "support/CloudServer.hpp"
#include "support/Wait.hpp"

namespace qr::test {

// One device record of the site list, as the core API writes it. The texts of
// `uid`, `serial` and `hostname` go in as JSON, so that a test can also write
// null or a number.
struct DeviceRecord {
    // Raw JSON text with its quotes; putting "null" or an unquoted number here makes the record
    // carry that value instead of a string.
    std::string uid = R"("d-2")";
    std::string typeName = "MERO2";
    std::string serial = R"("9001")";
    std::string hostname = R"("10.20.30.40")";
    std::string name = "Roof";
    // Written to firmware.versionInt; the tests expect it back as the device's firmware version,
    // 10203 by default.
    int versionInt = 10203;
    int port = 7000;
};

inline std::string deviceJson(const DeviceRecord& r) {
    return R"({"uid":)" + r.uid + R"(,"guid":"g-)" + r.name + R"(","siteUid":"s-1","serial":)" +
           r.serial + R"(,"deviceUid":"dev-)" + r.name +
           R"(","firmware":{"version":"1.2.3","versionInt":)" + std::to_string(r.versionInt) +
           R"(,"bcd":66051,"date":null},"typeId":12,"typeName":")" + r.typeName + R"(","name":")" +
           r.name +
           R"(","lastTcpPingDate":null,"lastUdpPingDate":null,"icon":null,)"
           R"("geolocation":{"city":null,"country":null,"countryCode":null,"lat":null,)"
           R"("lon":null,"query":null,"region":null,"status":null},)"
           R"("endpoint":{"defaultProtocol":"tcp","tcp":{"hostname":)" +
           r.hostname + R"(,"port":)" + std::to_string(r.port) +
           R"(,"isTgn":false},"udp":{"hostname":"relay.example.test","port":7001,"isTgn":false}},)"
           R"("connectivityState":1,"deviceState":2})";
}

// The devices keep the order of the vector; an empty vector gives "devices":[].
inline std::string siteJson(const std::string& uid, const std::string& name,
                            const std::vector<DeviceRecord>& devices) {
    std::string list;
    for (const DeviceRecord& d : devices) {
        // A comma goes only before the second and later entries; this works because deviceJson
        // never returns an empty text.
        list += (list.empty() ? "" : ",") + deviceJson(d);
    }
    return R"({"guid":"g-)" + uid + R"(","uid":")" + uid + R"(","name":")" + name +
           R"(","color":"#00ff00","icon":"star","licenseUid":"lic-1","ownerUid":"user-1",)"
           R"("isMine":true,"permissions":{},"license":null,"devices":[)" +
           list + "]}";
}

// The metadata always says status 200 whatever HTTP status the reply is sent with, and "errors" is
// always empty.
inline std::string envelopeJson(const std::string& data) {
    return R"({"$metadata":{"status":200,"msg":"OK","resource":"test","method":"GET",)"
           R"("environment":"test","name":"core","version":"2","date":"2026-01-01T00:00:00Z"},)"
           R"("data":)" +
           data + R"(,"errors":[]})";
}

inline std::string summaryJson(const std::vector<std::string>& sites) {
    std::string list;
    for (const std::string& s : sites) {
        list += (list.empty() ? "" : ",") + s;
    }
    return envelopeJson(R"({"sites":[)" + list + "]}");
}

// A remote-access record; `domain` goes in as JSON text.
struct InstanceRecord {
    // Written as the bare literal true or false.
    bool canBeUsed = true;
    std::string domain = R"("agent.example.test")";
    int port = 443;
    std::string path = "/agent/socket.io";
    std::string uid = "d-2";
    std::string token = "device-link-token";
};

// The domain goes in unquoted, so "null" yields a JSON null there, while path, uid and token are
// placed inside quotes.
inline std::string instanceJson(const InstanceRecord& r) {
    return envelopeJson(
        R"({"location":{"continent":"Europe","continentCode":"EU","country":"Testland",)"
        R"("countryCode":"TL","region":"T","regionName":"Test","city":null,"lat":1.5,"lon":2.5},)"
        R"("canBeUsed":)" +
        std::string(r.canBeUsed ? "true" : "false") + R"(,"websocketDomain":)" + r.domain +
        R"(,"websocketHost":"agent-host","websocketPort":)" + std::to_string(r.port) +
        R"(,"websocketPath":")" + r.path + R"(","uid":")" + r.uid + R"(","token":")" + r.token +
        R"(","userPermissions":["read","ccRemote",null]})");
}

// The next request of `route` gets this reply instead of the usual one.
inline void scriptReply(CloudServer& server, const std::string& route, int status,
                        const std::string& body) {
    // One scripted reply: the status, the body carried as a string, and a JSON content type.
    const QJsonObject reply{{QStringLiteral("status"), status},
                            {QStringLiteral("body"), QString::fromStdString(body)},
                            {QStringLiteral("contentType"), QStringLiteral("application/json")}};
    // The server takes an array of replies; this helper always queues exactly one.
    server.script(route,
                  QJsonDocument(QJsonArray{reply}).toJson(QJsonDocument::Compact).toStdString());
}

// The name is looked up exactly as given, so the tests pass it in lower case, such as
// "authorization".
inline std::string headerOf(const QJsonObject& request, const char* name) {
    return text(request.value(QLatin1String("headers")).toObject().value(QLatin1String(name)));
}

// The cloud device the site list above describes by default.
// The server saw one remote-access lookup, at `path`, with the bearer token
// and nothing it found wrong.
inline void expectOneInstanceCall(CloudServer& server, const std::string& path,
                                  const std::string& accessToken) {
    // An ASSERT here returns only from this helper; the calling test goes on unless it checks for
    // a fatal failure.
    const auto calls = server.requests("instance");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(text(calls[0].value(QLatin1String("path"))), path);
    EXPECT_EQ(headerOf(calls[0], "authorization"), "Bearer " + accessToken);
    // The server's list of "problems" it found with the request must be empty.
    EXPECT_EQ(calls[0].value(QLatin1String("problems")).toArray().size(), 0);
}

inline std::unique_ptr<Device> roofDevice(std::string remoteId = "d-2") {
    return DeviceCreator::createDevice(DeviceIdentifier::mero2A, 10203, "Roof", 9001,
                                       Ipv4Address(10, 20, 30, 40),
                                       {.port = 7000, .remote = true, .remoteId = remoteId});
}

// Returns std::nullopt both when the agent answered with nothing and when no answer came in time;
// only the second case also records a test failure.
inline std::optional<std::vector<CloudSite>> fetchSites(CloudAgent& agent) {
    bool finished = false;
    std::optional<std::vector<CloudSite>> out;
    agent.fetchCloudSites([&](std::optional<std::vector<CloudSite>> sites) {
        out = std::move(sites);
        finished = true;
    });
    EXPECT_TRUE(waitUntil([&] { return finished; }, 20000)) << "the site list did not come";
    return out;
}

}  // namespace qr::test

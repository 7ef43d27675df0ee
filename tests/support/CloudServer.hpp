#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cloud/CloudSettings.hpp"
#include "support/PeerProcess.hpp"
#include "support/PlainLinks.hpp"
#include "support/TestCertificate.hpp"
#include "support/Wait.hpp"

namespace qr::test {

// The identity service and core API emulation (tests/peers/cloud-server.js)
// as a child process on loopback. Its records (one JSON object per line of its
// output) are read while the event loop runs.
class CloudServer {
public:
    struct Options {
        std::string clientId = "quillon-test-client";
        std::string clientSecret = "client-secret-Qx7-test";
        std::string redirectUri = "http://127.0.0.1:1/signed-in";
        const TestCertificate* certificate = nullptr;  // https when set, else http
        // Where the remote-access record of a cloud device leads; the server's
        // placeholder when empty.
        struct Agent {
            std::string domain;
            int port = 0;
            std::string path;
            std::string token;
        };
        std::optional<Agent> agent{};
    };

    CloudServer() : CloudServer(Options{}) {}
    explicit CloudServer(Options options);

    const Options& options() const { return options_; }
    // "http://127.0.0.1:<port>" (https with a certificate)
    std::string origin() const;
    std::string identityAddress() const { return origin() + "/identity/"; }
    std::string coreAddress() const { return origin() + "/core/"; }
    // The settings of a program that uses this server.
    CloudSettings settings() const;

    // Carries out one command and waits until the server confirms it.
    void command(QJsonObject command);
    void addToken(const std::string& accessToken, const std::string& refreshToken,
                  bool expired = false);
    void expire(const std::string& accessToken);
    // The replies as JSON text: [{"status":429,"body":"..."}, ...].
    void script(const std::string& route, std::string_view replies);
    // The format as JSON text: {"omitRt":true}.
    void tokenReply(std::string_view format);
    // Holds the route's requests until released; only the next `count` of
    // them when given.
    void hold(const std::string& route, std::optional<int> count = std::nullopt);
    void release(const std::string& route);

    std::vector<QJsonObject> records();
    // Answered requests, in the order of their replies; of one route when given.
    std::vector<QJsonObject> requests(const std::string& route = {});
    std::optional<QJsonObject> waitForRecord(const std::function<bool(const QJsonObject&)>& match,
                                             int timeoutMillis = waitLimitMillis);
    bool waitForRequests(const std::string& route, std::size_t count,
                         int timeoutMillis = waitLimitMillis);
    // Until a request of a route it was told to hold is held.
    bool waitForHeld(int timeoutMillis = waitLimitMillis);

private:
    Options options_;
    // The server speaks plain http, which only tests allow.
    PlainLinksToTestServers plainLinks_;
    PeerProcess process_;
    PeerRecords<QJsonObject> records_;
    int nextCommandId_ = 1;
};

QJsonValue parseJson(std::string_view text);

// Texts of a form or query, as the server decoded them: [[key, value], ...].
std::vector<std::pair<std::string, std::string>> pairsOf(const QJsonValue& value);
std::string text(const QJsonValue& value);

}  // namespace qr::test

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/remote/WebSocketIOMessage.hpp"
#include "support/PeerProcess.hpp"
#include "support/PlainLinks.hpp"
#include "support/TestCertificate.hpp"
#include "support/Wait.hpp"

namespace qr::test {

// The remote-agent emulation (tests/peers/agent-server.js on the real
// Socket.IO server) as a child process on loopback. Its records (one JSON
// object per line of its output) are read while the event loop runs.
class AgentServer {
public:
    struct Options {
        std::string token{};
        std::string path = "/agent/socket.io";
        const TestCertificate* certificate = nullptr;  // wss when set, else ws
        std::optional<int> pingIntervalMillis{};
        std::optional<int> pingTimeoutMillis{};
        std::string connect = "answer";  // or "silent"
        std::string start = "ok";        // or "bad-credentials", "none"
        bool pushBeforeStart = true;
        // A device to play with: its zones as JSON text (see agent-server.js).
        std::string zones{};
    };

    explicit AgentServer(Options options);

    // "https://127.0.0.1:<port>" (http without a certificate).
    std::string url() const;
    const std::string& path() const { return options_.path; }

    // One command line to the server, e.g. {"cmd":"disconnect"}.
    void command(const Json& command);

    std::vector<Json> records();
    // The text of every message packet the server received, in order.
    std::vector<std::string> packets();
    std::size_t countOf(const std::string& kind);
    // Runs the event loop until a record satisfies `match`.
    std::optional<Json> waitForRecord(const std::function<bool(const Json&)>& match,
                                      int timeoutMillis = waitLimitMillis);
    bool waitForPacket(const std::string& data, int timeoutMillis = waitLimitMillis);

    // Stops and continues the server process (it then sends no heartbeat).
    void pause() { process_.pause(); }
    void resume() { process_.resume(); }

private:
    Options options_;
    // Without a certificate the server speaks plain ws, which only tests allow.
    std::optional<PlainLinksToTestServers> plainLinks_;
    PeerProcess process_;
    PeerRecords<Json> records_;
};

}  // namespace qr::test

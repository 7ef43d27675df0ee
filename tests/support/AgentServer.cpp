/*
 * Starts the agent emulation script as a child process through PeerProcess and turns its output
 * into parsed JSON records that tests query or wait on. The constructor turns Options into
 * command-line arguments and environment variables, and the record reader parses each output line
 * as JSON. Commands go the other way, as one JSON line each on the process input. Queries such as
 * packets and countOf scan a fresh copy of all records on each call, so they see only what has
 * been read so far.
 */
#include "support/AgentServer.hpp"

#include <QFileInfo>

#include <stdexcept>

#include "device/base/QtText.hpp"

namespace qr::test {
namespace {

// Fails early when the peers' npm dependencies are absent, since the script cannot run without the
// Socket.IO package.
PeerProcess::Options peerOptions(const AgentServer::Options& options) {
    if (!QFileInfo::exists(PeerProcess::peersDir() +
                           QStringLiteral("/node_modules/socket.io/package.json"))) {
        throw std::runtime_error(
            "tests/peers has no node_modules: run scripts/install-deps (npm ci in tests/peers)");
    }
    // Port 0 leaves the choice of port to the server; url() reads the actual port back from
    // process_.
    QStringList args{QStringLiteral("--host=127.0.0.1"),
                     QStringLiteral("--port=0"),
                     QStringLiteral("--path=") + toQString(options.path),
                     QStringLiteral("--connect=") + toQString(options.connect),
                     QStringLiteral("--start=") + toQString(options.start),
                     QStringLiteral("--push-before-start=") +
                         (options.pushBeforeStart ? QStringLiteral("1") : QStringLiteral("0"))};
    if (options.certificate) {
        args << QStringLiteral("--key=") + toQString(options.certificate->keyFile())
             << QStringLiteral("--cert=") + toQString(options.certificate->certFile());
    }
    // Ping settings are passed only when set, so otherwise the script keeps its own defaults.
    if (options.pingIntervalMillis) {
        args << QStringLiteral("--ping-interval=") + QString::number(*options.pingIntervalMillis);
    }
    if (options.pingTimeoutMillis) {
        args << QStringLiteral("--ping-timeout=") + QString::number(*options.pingTimeoutMillis);
    }
    // The token and zones travel in the environment rather than in the arguments.
    return PeerProcess::Options{
        .script = QStringLiteral("agent-server.js"),
        .arguments = args,
        .environment = {{QStringLiteral("AGENT_TOKEN"), toQString(options.token)},
                        {QStringLiteral("AGENT_ZONES"), toQString(options.zones)}},
        .name = "The agent server",
    };
}

}  // namespace

// Members initialise in declaration order, so peerOptions must read options_ and not the
// moved-from parameter. plainLinks_ is set up only for plain ws, and only after the process has
// started.
AgentServer::AgentServer(Options options)
    : options_(std::move(options)),
      process_(peerOptions(options_)),
      records_(process_, [](const QByteArray& line) { return Json::parse(line.toStdString()); }) {
    if (!options_.certificate) {
        plainLinks_.emplace();
    }
}

std::string AgentServer::url() const {
    return std::string(options_.certificate ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(process_.port());
}

void AgentServer::command(const Json& command) {
    process_.writeLine(QByteArray::fromStdString(command.dump()));
}

std::vector<Json> AgentServer::records() {
    return records_.all();
}

std::vector<std::string> AgentServer::packets() {
    std::vector<std::string> out;
    for (const Json& record : records()) {
        // Records without a kind are skipped, because value() falls back to the empty string.
        if (record.value("kind", "") == "packet") {
            out.push_back(record["data"].get<std::string>());
        }
    }
    return out;
}

std::size_t AgentServer::countOf(const std::string& kind) {
    std::size_t count = 0;
    for (const Json& record : records()) {
        if (record.value("kind", "") == kind) {
            ++count;
        }
    }
    return count;
}

std::optional<Json> AgentServer::waitForRecord(const std::function<bool(const Json&)>& match,
                                               int timeoutMillis) {
    return records_.waitFor(match, timeoutMillis);
}

bool AgentServer::waitForPacket(const std::string& data, int timeoutMillis) {
    return waitForRecord(
               [&](const Json& record) {
                   return record.value("kind", "") == "packet" && record["data"] == data;
               },
               timeoutMillis)
        .has_value();
}

}  // namespace qr::test

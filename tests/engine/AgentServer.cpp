/*
 * Runs the Node socket.io test peer agent-server.js from tests/peers as a child process and hands
 * tests what it saw. The constructor passes options as command-line flags and the token in
 * AGENT_TOKEN, then blocks until the peer prints a "listening" record that carries its port. The
 * peer writes one JSON record per line on standard output. readOutput splits that stream into
 * records_, and records, packets, countOf and waitForRecord all read through it. Commands go back
 * as JSON lines on standard input, and closing that input ends the peer. TestCertificate makes the
 * key and certificate for TLS mode.
 */
#include "AgentServer.hpp"

#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <stdexcept>

#include "support/Wait.hpp"

namespace qr::test {
namespace {

// Built at compile time from QR_SOURCE_DIR, so it does not depend on the test's working directory.
QString peersDir() {
    return QStringLiteral(QR_SOURCE_DIR "/tests/peers");
}

}  // namespace

TestCertificate::TestCertificate() {
    if (!dir_.isValid()) {
        throw std::runtime_error("Cannot make a temporary folder for the test certificate");
    }
    QProcess openssl;
    // Merged channels let readAll put openssl's errors into the exception text when it fails.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                   QStringLiteral("-keyout"), QString::fromStdString(keyFile()),
                   QStringLiteral("-out"), QString::fromStdString(certFile())});
    // Fails if openssl does not finish within 30 seconds, crashes, or exits with a non-zero code.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + openssl.readAll().toStdString());
    }
}

std::string TestCertificate::keyFile() const {
    return dir_.filePath(QStringLiteral("key.pem")).toStdString();
}

std::string TestCertificate::certFile() const {
    return dir_.filePath(QStringLiteral("cert.pem")).toStdString();
}

// plainLinks_ is engaged only when no certificate is given, which is the http case.
AgentServer::AgentServer(Options options) : options_(std::move(options)) {
    if (!options_.certificate) {
        plainLinks_.emplace();
    }
    // Checks for an installed socket.io before launching, so a missing npm install gives a clear
    // message instead of a failed node start.
    if (!QFileInfo::exists(peersDir() + QStringLiteral("/node_modules/socket.io/package.json"))) {
        throw std::runtime_error(
            "tests/peers has no node_modules: run scripts/install-deps (npm ci in tests/peers)");
    }
    // Port 0 lets the peer pick a free port. The real port arrives later in the listening record
    // and is stored in port_.
    QStringList args{QStringLiteral("agent-server.js"),
                     QStringLiteral("--host=127.0.0.1"),
                     QStringLiteral("--port=0"),
                     QStringLiteral("--path=") + QString::fromStdString(options_.path),
                     QStringLiteral("--connect=") + QString::fromStdString(options_.connect),
                     QStringLiteral("--start=") + QString::fromStdString(options_.start),
                     QStringLiteral("--push-before-start=") +
                         (options_.pushBeforeStart ? QStringLiteral("1") : QStringLiteral("0"))};
    if (options_.certificate) {
        args << QStringLiteral("--key=") + QString::fromStdString(options_.certificate->keyFile())
             << QStringLiteral("--cert=") +
                    QString::fromStdString(options_.certificate->certFile());
    }
    if (options_.pingIntervalMillis) {
        args << QStringLiteral("--ping-interval=") + QString::number(*options_.pingIntervalMillis);
    }
    if (options_.pingTimeoutMillis) {
        args << QStringLiteral("--ping-timeout=") + QString::number(*options_.pingTimeoutMillis);
    }
    // The token reaches the peer through its environment, not through its argument list.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AGENT_TOKEN"), QString::fromStdString(options_.token));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(peersDir());
    // Standard error goes straight to the test output, while standard output stays readable for
    // JSON records.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("node"), args);
    if (!process_.waitForStarted(10000)) {
        throw std::runtime_error("Cannot start node: " + process_.errorString().toStdString());
    }
    // Waits up to 20 seconds. Records read here stay in records_, so later searches still see
    // them.
    const auto listening = waitForRecord(
        [](const Json& record) { return record.value("kind", "") == "listening"; }, 20000);
    if (!listening) {
        throw std::runtime_error("The agent server did not start listening");
    }
    port_ = (*listening)["port"].get<int>();
}

// A stopped peer cannot react to its input closing, so it is continued first. If it has not exited
// within 5 seconds it is killed.
AgentServer::~AgentServer() {
    if (paused_) {
        resume();
    }
    process_.closeWriteChannel();  // the server ends when its input closes
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::string AgentServer::url() const {
    return std::string(options_.certificate ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_);
}

// The trailing newline ends the record, because the peer reads one JSON object per line. The write
// is not waited on.
void AgentServer::command(const Json& command) {
    const std::string line = command.dump() + "\n";
    process_.write(line.data(), static_cast<qint64>(line.size()));
}

// Output can arrive in pieces, so a partial line stays in pending_ until its newline comes. Empty
// lines are skipped.
void AgentServer::readOutput() {
    pending_ += process_.readAllStandardOutput().toStdString();
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty()) {
            records_.push_back(Json::parse(line));
        }
    }
}

// Returns every record since start. records_ is never cleared, so a record matches again on each
// later call.
std::vector<Json> AgentServer::records() {
    readOutput();
    return records_;
}

// Collects the data of each "packet" record, in arrival order.
std::vector<std::string> AgentServer::packets() {
    std::vector<std::string> out;
    for (const Json& record : records()) {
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

// Each poll rescans all records from the beginning, so a matching record that came before the call
// is found at once. Returns the first match, or nullopt if none appears in time.
std::optional<Json> AgentServer::waitForRecord(const std::function<bool(const Json&)>& match,
                                               int timeoutMillis) {
    std::optional<Json> found;
    waitUntil(
        [&] {
            for (const Json& record : records()) {
                if (match(record)) {
                    found = record;
                    return true;
                }
            }
            return false;
        },
        timeoutMillis);
    return found;
}

// The whole data string must be equal, not just a prefix.
bool AgentServer::waitForPacket(const std::string& data, int timeoutMillis) {
    return waitForRecord(
               [&](const Json& record) {
                   return record.value("kind", "") == "packet" && record["data"] == data;
               },
               timeoutMillis)
        .has_value();
}

// SIGSTOP freezes the peer so that it answers nothing. paused_ lets the destructor continue it
// before shutting it down.
void AgentServer::pause() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
    paused_ = true;
}

void AgentServer::resume() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
    paused_ = false;
}

}  // namespace qr::test

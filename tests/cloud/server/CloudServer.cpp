/*
 * Runs the node cloud test server as a child process and talks to it over pipes. Commands go out
 * on stdin, one compact JSON line each, with a fresh id. The server's stdout is a stream of JSON
 * lines, such as listening, done and request records, which readOutput splits and appends to
 * records_. Every wait polls those records through waitUntil, so command() blocks until the done
 * record with its id arrives. The server ends when its stdin closes. The free helpers parse JSON
 * literals in tests and flatten pair arrays.
 */
#include "CloudServer.hpp"

#include <QJsonDocument>
#include <QProcessEnvironment>

#include <stdexcept>

#include "support/Wait.hpp"

namespace qr::test {

CloudServer::CloudServer(Options options) : options_(std::move(options)) {
    // Starts from the system environment so node is found as usual, then adds the client settings
    // the server checks requests against.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CLOUD_CLIENT_ID"), QString::fromStdString(options_.clientId));
    env.insert(QStringLiteral("CLOUD_CLIENT_SECRET"),
               QString::fromStdString(options_.clientSecret));
    env.insert(QStringLiteral("CLOUD_REDIRECT_URI"), QString::fromStdString(options_.redirectUri));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(QStringLiteral(QR_SOURCE_DIR "/tests/peers"));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --port=0 the OS picks a free port, and the real one is read from the listening record
    // below.
    process_.start(QStringLiteral("node"),
                   {QStringLiteral("cloud-server.js"), QStringLiteral("--host=127.0.0.1"),
                    QStringLiteral("--port=0")});
    // Throws if node does not start within 10 s or never reports listening within 20 s, so setup
    // fails instead of a test waiting on a dead process.
    if (!process_.waitForStarted(10000)) {
        throw std::runtime_error("Cannot start node: " + process_.errorString().toStdString());
    }
    const auto listening = waitForRecord(
        [](const QJsonObject& r) {
            return r.value(QLatin1String("kind")) == QLatin1String("listening");
        },
        20000);
    if (!listening) {
        throw std::runtime_error("The cloud test server did not start listening");
    }
    port_ = listening->value(QLatin1String("port")).toInt();
}

CloudServer::~CloudServer() {
    process_.closeWriteChannel();  // the server ends when its input closes
    // Gives the server 5 s to exit on its own, then kills it and waits again.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::string CloudServer::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

CloudSettings CloudServer::settings() const {
    CloudSettings out;
    out.identityServiceAddress = identityAddress();
    out.coreApiAddress = coreAddress();
    // The deletion address ends in a slash so that "delete-account/" can be appended to it, as the
    // account deletion tests expect.
    out.accountDeletionAddress = origin() + "/account/";
    out.clientIdentifier = options_.clientId;
    out.clientSecret = options_.clientSecret;
    out.redirectUri = options_.redirectUri;
    return out;
}

void CloudServer::command(QJsonObject command) {
    // Each command gets a new id, so its done record can be told apart from earlier done records
    // still kept in records_.
    const int id = nextCommandId_++;
    command.insert(QLatin1String("id"), id);
    // Compact JSON has no line breaks inside, so one command is exactly one line.
    process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    const auto done = waitForRecord([id](const QJsonObject& r) {
        return r.value(QLatin1String("kind")) == QLatin1String("done") &&
               r.value(QLatin1String("id")).toInt() == id;
    });
    if (!done) {
        throw std::runtime_error("The cloud test server did not confirm a command");
    }
}

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonObject commandOf(const char* name,
                      std::initializer_list<std::pair<const char*, QJsonValue>> args) {
    // The args are inserted after "cmd", so an arg with that key would replace it.
    QJsonObject out{{QStringLiteral("cmd"), QLatin1String(name)}};
    for (const auto& [key, value] : args) {
        out.insert(QLatin1String(key), value);
    }
    return out;
}

}  // namespace

void CloudServer::addToken(const std::string& accessToken, const std::string& refreshToken,
                           bool expired) {
    command(commandOf("add-token",
                      {{"at", qs(accessToken)}, {"rt", qs(refreshToken)}, {"expired", expired}}));
}

void CloudServer::expire(const std::string& accessToken) {
    command(commandOf("expire", {{"token", qs(accessToken)}}));
}

void CloudServer::script(const std::string& route, std::string_view replies) {
    // parseJson throws invalid_argument on bad reply text before anything is sent.
    command(commandOf("script", {{"route", qs(route)}, {"replies", parseJson(replies)}}));
}

void CloudServer::tokenReply(std::string_view format) {
    // The fields of the format become the command itself, and "cmd" is set last so the format
    // cannot override it.
    QJsonObject c = parseJson(format).toObject();
    c.insert(QLatin1String("cmd"), QStringLiteral("token-reply"));
    command(std::move(c));
}

void CloudServer::hold(const std::string& route) {
    command(commandOf("hold", {{"route", qs(route)}}));
}

void CloudServer::release(const std::string& route) {
    command(commandOf("release", {{"route", qs(route)}}));
}

void CloudServer::readOutput() {
    // Takes what the pipe holds now, not only what the event loop has read.
    while (process_.waitForReadyRead(0)) {
    }
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    // A trailing partial line stays in pending_ until its newline arrives. Blank lines are
    // skipped, and a line that is not a JSON object is stored as an empty object.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (!line.trimmed().isEmpty()) {
            records_.push_back(QJsonDocument::fromJson(line).object());
        }
    }
}

std::vector<QJsonObject> CloudServer::records() {
    readOutput();
    // Returns a copy of every record so far. Records are never removed, so counts always include
    // earlier ones.
    return records_;
}

std::vector<QJsonObject> CloudServer::requests(const std::string& route) {
    std::vector<QJsonObject> out;
    for (const QJsonObject& r : records()) {
        if (r.value(QLatin1String("kind")) == QLatin1String("request") &&
            (route.empty() || text(r.value(QLatin1String("route"))) == route)) {
            out.push_back(r);
        }
    }
    return out;
}

std::optional<QJsonObject> CloudServer::waitForRecord(
    const std::function<bool(const QJsonObject&)>& match, int timeoutMillis) {
    std::optional<QJsonObject> found;
    waitUntil(
        [&] {
            for (const QJsonObject& r : records()) {
                if (match(r)) {
                    // Each poll rescans all records from the start, and the first match in arrival
                    // order wins.
                    found = r;
                    return true;
                }
            }
            return false;
        },
        timeoutMillis);
    // Empty if the timeout passed without a match.
    return found;
}

bool CloudServer::waitForRequests(const std::string& route, std::size_t count, int timeoutMillis) {
    // Counts at least count requests, so extra requests still pass.
    return waitUntil([&] { return requests(route).size() >= count; }, timeoutMillis);
}

std::vector<std::pair<std::string, std::string>> pairsOf(const QJsonValue& value) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const QJsonValue& pair : value.toArray()) {
        // Each element is taken as a [key, value] array, and a missing element becomes an empty
        // string through text().
        out.emplace_back(text(pair.toArray().at(0)), text(pair.toArray().at(1)));
    }
    return out;
}

QJsonValue parseJson(std::string_view text) {
    QJsonParseError error{};
    // Wrapping in brackets lets bare scalars such as 1 or "x" parse, since QJsonDocument takes
    // only an object or array at the top. Element 0 is then the value itself.
    const QByteArray wrapped =
        "[" + QByteArray(text.data(), static_cast<qsizetype>(text.size())) + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::invalid_argument("Bad JSON in a test: " + std::string(text));
    }
    return doc.array().at(0);
}

std::string text(const QJsonValue& value) {
    // A value that is not a string gives an empty string.
    return value.toString().toStdString();
}

}  // namespace qr::test

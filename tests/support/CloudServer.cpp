/*
 * Runs the cloud emulation script as a child process and drives it through a line protocol. Each
 * command is one compact JSON object on its input, and each line of its output is read as a JSON
 * record. command() tags every command with a fresh id and runs the event loop until a matching
 * "done" record arrives, so helpers like addToken, script and hold return only after the server
 * has confirmed them. Queries filter the records read so far by kind and route.
 */
#include "support/CloudServer.hpp"

#include <QJsonDocument>

#include <stdexcept>

#include "device/base/QtText.hpp"
#include "support/Wait.hpp"

namespace qr::test {

namespace {

// With an agent set, the server gets its domain, port and path as arguments and its token as an
// environment variable; without a certificate it stays on http.
PeerProcess::Options peerOptions(const CloudServer::Options& options) {
    PeerProcess::Options peer{
        .script = QStringLiteral("cloud-server.js"),
        .arguments = {QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=0")},
        .environment = {{QStringLiteral("CLOUD_CLIENT_ID"), toQString(options.clientId)},
                        {QStringLiteral("CLOUD_CLIENT_SECRET"), toQString(options.clientSecret)},
                        {QStringLiteral("CLOUD_REDIRECT_URI"), toQString(options.redirectUri)}},
        .name = "The cloud test server",
    };
    if (options.certificate) {
        peer.arguments << QStringLiteral("--key=") + toQString(options.certificate->keyFile())
                       << QStringLiteral("--cert=") + toQString(options.certificate->certFile());
    }
    if (options.agent) {
        peer.arguments << QStringLiteral("--agent-domain=") + toQString(options.agent->domain)
                       << QStringLiteral("--agent-port=") + QString::number(options.agent->port)
                       << QStringLiteral("--agent-path=") + toQString(options.agent->path);
        peer.environment.emplace_back(QStringLiteral("CLOUD_AGENT_TOKEN"),
                                      toQString(options.agent->token));
    }
    return peer;
}

}  // namespace

// Lines that are not JSON objects become empty objects, which carry no kind and so match no query.
CloudServer::CloudServer(Options options)
    : options_(std::move(options)),
      process_(peerOptions(options_)),
      records_(process_,
               [](const QByteArray& line) { return QJsonDocument::fromJson(line).object(); }) {}

std::string CloudServer::origin() const {
    return std::string(options_.certificate ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(process_.port());
}

CloudSettings CloudServer::settings() const {
    CloudSettings out;
    out.identityServiceAddress = identityAddress();
    out.coreApiAddress = coreAddress();
    out.accountDeletionAddress = origin() + "/account/";
    out.clientIdentifier = options_.clientId;
    out.clientSecret = options_.clientSecret;
    out.redirectUri = options_.redirectUri;
    return out;
}

void CloudServer::command(QJsonObject command) {
    // Ids start at 1 and grow by one per command, so a late "done" for an earlier command cannot
    // satisfy this wait.
    const int id = nextCommandId_++;
    command.insert(QLatin1String("id"), id);
    process_.writeLine(QJsonDocument(command).toJson(QJsonDocument::Compact));
    const auto done = waitForRecord([id](const QJsonObject& r) {
        return r.value(QLatin1String("kind")) == QLatin1String("done") &&
               r.value(QLatin1String("id")).toInt() == id;
    });
    // A timeout throws here, so a test cannot go on against a server that may not have applied the
    // command.
    if (!done) {
        throw std::runtime_error("The cloud test server did not confirm a command");
    }
}

namespace {

// Builds {"cmd": name, ...args}; a later arg with the same key overwrites an earlier one.
QJsonObject commandOf(const char* name,
                      std::initializer_list<std::pair<const char*, QJsonValue>> args) {
    QJsonObject out{{QStringLiteral("cmd"), QLatin1String(name)}};
    for (const auto& [key, value] : args) {
        out.insert(QLatin1String(key), value);
    }
    return out;
}

}  // namespace

void CloudServer::addToken(const std::string& accessToken, const std::string& refreshToken,
                           bool expired) {
    command(commandOf(
        "add-token",
        {{"at", toQString(accessToken)}, {"rt", toQString(refreshToken)}, {"expired", expired}}));
}

void CloudServer::expire(const std::string& accessToken) {
    command(commandOf("expire", {{"token", toQString(accessToken)}}));
}

void CloudServer::script(const std::string& route, std::string_view replies) {
    command(commandOf("script", {{"route", toQString(route)}, {"replies", parseJson(replies)}}));
}

void CloudServer::tokenReply(std::string_view format) {
    // A format that is not a JSON object becomes an empty object, and any "cmd" key in it is
    // replaced by "token-reply".
    QJsonObject c = parseJson(format).toObject();
    c.insert(QLatin1String("cmd"), QStringLiteral("token-reply"));
    command(std::move(c));
}

void CloudServer::hold(const std::string& route, std::optional<int> count) {
    QJsonObject c = commandOf("hold", {{"route", toQString(route)}});
    // Without a count the key is left out, so the server holds every request of the route until
    // release().
    if (count) {
        c.insert(QLatin1String("count"), *count);
    }
    command(std::move(c));
}

void CloudServer::release(const std::string& route) {
    command(commandOf("release", {{"route", toQString(route)}}));
}

std::vector<QJsonObject> CloudServer::records() {
    return records_.all();
}

std::vector<QJsonObject> CloudServer::requests(const std::string& route) {
    std::vector<QJsonObject> out;
    for (const QJsonObject& r : records()) {
        // An empty route matches the requests of every route.
        if (r.value(QLatin1String("kind")) == QLatin1String("request") &&
            (route.empty() || text(r.value(QLatin1String("route"))) == route)) {
            out.push_back(r);
        }
    }
    return out;
}

std::optional<QJsonObject> CloudServer::waitForRecord(
    const std::function<bool(const QJsonObject&)>& match, int timeoutMillis) {
    return records_.waitFor(match, timeoutMillis);
}

bool CloudServer::waitForRequests(const std::string& route, std::size_t count, int timeoutMillis) {
    // Polls the whole record list until at least count requests of the route have been seen; an
    // empty route counts requests of all routes.
    return waitUntil([&] { return requests(route).size() >= count; }, timeoutMillis);
}

bool CloudServer::waitForHeld(int timeoutMillis) {
    return waitForRecord(
               [](const QJsonObject& r) {
                   return r.value(QLatin1String("kind")) == QLatin1String("held");
               },
               timeoutMillis)
        .has_value();
}

std::vector<std::pair<std::string, std::string>> pairsOf(const QJsonValue& value) {
    std::vector<std::pair<std::string, std::string>> out;
    // Each element is expected as a two-element array; a missing entry reads as Undefined and so
    // yields an empty string.
    for (const QJsonValue& pair : value.toArray()) {
        out.emplace_back(text(pair.toArray().at(0)), text(pair.toArray().at(1)));
    }
    return out;
}

QJsonValue parseJson(std::string_view text) {
    QJsonParseError error{};
    // Wrapping the text in brackets lets bare numbers and strings parse, which QJsonDocument
    // rejects at top level. For example, "429" becomes [429], and element 0 is 429.
    const QByteArray wrapped =
        "[" + QByteArray(text.data(), static_cast<qsizetype>(text.size())) + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::invalid_argument("Bad JSON in a test: " + std::string(text));
    }
    return doc.array().at(0);
}

std::string text(const QJsonValue& value) {
    // Any non-string value, including a missing one, gives an empty string.
    return value.toString().toStdString();
}

}  // namespace qr::test

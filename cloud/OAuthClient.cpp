/*
 * Turns token-endpoint replies into OAuth credentials, and sends requests with a bearer header
 * after refreshing the credentials when they have expired. parseTokenResponse checks the content
 * type, decodes the body with decodeJson, and renames the short keys of the reply's "data" object
 * to OAuth parameter names. credentialsFromTokenResponse classifies the status, runs such a parser
 * and builds OAuthCredentials. OAuthClient sends through an HttpClient; callers that find the
 * credentials expired share one refresh POST, and finishRefresh stores its outcome and reports it
 * to each waiter. Failures found before sending are posted through zero-delay timers rather than
 * reported from within the call.
 */
#include "cloud/OAuthClient.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>

#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "cloud/CloudRequests.hpp"
#include "device/base/WallClock.hpp"

namespace qr {
namespace {

std::string lowerTrimmedMediaType(std::string_view contentType) {
    // Only the media type before any parameters is kept, trimmed and lower-cased, so
    // "Application/JSON ; charset=utf-8" becomes "application/json".
    std::string_view type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) {
        type.remove_prefix(1);
    }
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) {
        type.remove_suffix(1);
    }
    std::string out(type);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// A text from a peer made fit for an error message: printable and short.
std::string shortPrintable(std::string_view text, std::size_t limit = 100) {
    std::string out;
    for (char c : text.substr(0, limit)) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes, tab and newline included, become spaces, which keeps the message on one
        // line. Bytes of 0x80 and above pass unchanged.
        out.push_back(u < 0x20 || u == 0x7f ? ' ' : c);
    }
    if (text.size() > limit) {
        out.append("...");
    }
    return out;
}

std::string shownValue(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString().toStdString();
    }
    // A non-string is serialised inside a one-item array and the brackets are stripped: true gives
    // "[true]" and then "true". Objects come out as compact JSON.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2).toStdString();
}

// Any JSON value at the top level, as a JSON decoder of the service's own
// platform would accept it.
std::optional<QJsonValue> decodeJson(std::string_view body, std::string* why) {
    // The brackets let QJsonDocument, which holds only objects or arrays, accept a bare scalar
    // such as 42 or "x".
    QByteArray wrapped;
    wrapped.reserve(static_cast<qsizetype>(body.size()) + 2);
    wrapped.append('[');
    wrapped.append(body.data(), static_cast<qsizetype>(body.size()));
    wrapped.append(']');
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) {
        *why = error.errorString().toStdString() + " at offset " +
               std::to_string(std::max(0, error.offset - 1));
        return std::nullopt;
    }
    // An empty body parses as [] and a body such as "1,2" as two items; both are rejected here.
    if (doc.array().size() != 1) {
        *why = "not a single JSON value";
        return std::nullopt;
    }
    return doc.array().at(0);
}

struct ParameterName {
    const char* key;
    const char* parameter;
};
// These are the short keys of the service's "data" object and the OAuth names they are stored
// under. Unlisted keys are dropped, so parseTokenResponse never yields a "scope".
constexpr std::array<ParameterName, 5> parameterNames{{
    {"at", "access_token"},
    {"rt", "refresh_token"},
    {"_id", "id_token"},
    {"type", "token_type"},
    {"exp", "expires_in"},
}};

std::optional<std::string> optionalTextParameter(const TokenParameters& parameters,
                                                 const char* name) {
    const QJsonValue value = parameters.value(QLatin1String(name));
    // Null counts as absent, which matters because parseTokenResponse copies present null values.
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw FormatException(std::string("parameter \"") + name + "\" was not a string");
    }
    return value.toString().toStdString();
}

std::optional<std::int64_t> expiresInSeconds(const TokenParameters& parameters) {
    const QJsonValue value = parameters.value(QLatin1String("expires_in"));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    double seconds = 0;
    bool ok = false;
    if (value.isDouble()) {
        seconds = value.toDouble();
        ok = true;
    } else if (value.isString()) {
        seconds = value.toString().toDouble(&ok);
    }
    // Beyond a century the number is not a lifetime.
    if (!ok || !std::isfinite(seconds) || std::abs(seconds) > 3.2e9) {
        throw FormatException("parameter \"expires_in\" was not an int");
    }
    // Fractions are truncated toward zero: 3600.9 or "3600.9" gives 3600.
    return static_cast<std::int64_t>(std::trunc(seconds));
}

std::vector<std::string> splitScopes(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t at = delimiter.empty() ? std::string_view::npos : text.find(delimiter);
        std::string_view item = text.substr(0, at);
        // Empty items from doubled or edge delimiters are skipped: "a  b " split on " " gives
        // ["a","b"]. An empty delimiter keeps the whole text as one item.
        if (!item.empty()) {
            out.emplace_back(item);
        }
        if (at == std::string_view::npos) {
            break;
        }
        text.remove_prefix(at + delimiter.size());
    }
    return out;
}

}  // namespace

// ["a","b"] joined with " " gives "a b"; an empty list gives an empty string.
std::string joinScopes(const std::vector<std::string>& items, std::string_view delimiter) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out.append(delimiter);
        }
        out.append(items[i]);
    }
    return out;
}

namespace {

// The "error" of a refusal, at the top of the reply (plain OAuth2) or inside
// "data" (this service's envelope).
std::optional<std::pair<std::string, std::optional<std::string>>> oauthError(
    std::string_view body) {
    std::string why;
    const std::optional<QJsonValue> decoded = decodeJson(body, &why);
    // When the reply is not a JSON object nothing is returned, and the caller then reports the
    // missing "error".
    if (!decoded || !decoded->isObject()) {
        return std::nullopt;
    }
    for (const QJsonObject& object :
         {decoded->toObject(), decoded->toObject().value(QLatin1String("data")).toObject()}) {
        const QJsonValue error = object.value(QLatin1String("error"));
        if (error.isString()) {
            const QJsonValue description = object.value(QLatin1String("error_description"));
            return std::pair{error.toString().toStdString(),
                             description.isString()
                                 ? std::optional(description.toString().toStdString())
                                 : std::nullopt};
        }
    }
    return std::nullopt;
}

void postError(ResponseHandler done, std::exception_ptr error) {
    // Without a context object the timer fires on the calling thread's event loop, so the handler
    // runs after the caller returns.
    QTimer::singleShot(0, [done = std::move(done), error] {
        done(HttpResult{.response = std::nullopt, .error = error});
    });
}

}  // namespace

AuthorizationException::AuthorizationException(const std::string& error,
                                               std::optional<std::string> description)
    : Error("AuthorizationException",
            "OAuth authorization error (" + shortPrintable(error) + ")" +
                (description ? ": " + shortPrintable(*description, 200) : std::string()) + ".") {}

TokenParameters parseTokenResponse(const std::optional<std::string>& contentType,
                                   std::string_view body) {
    const std::string mediaType = contentType ? lowerTrimmedMediaType(*contentType) : "";
    // Either JSON media type is accepted. A missing header fails as well and is shown as null.
    if (!contentType || (mediaType != "application/json" && mediaType != "text/javascript")) {
        const std::string shown = contentType ? *contentType : "null";
        throw FormatException(
            "Content-Type was \"" + shown + "\", expected \"application/json\"",
            "Content-Type was \"" + shortPrintable(shown) + "\", expected \"application/json\"");
    }
    std::string why;
    const std::optional<QJsonValue> decoded = decodeJson(body, &why);
    if (!decoded) {
        throw FormatException("The token reply is not JSON: " + why);
    }
    if (!decoded->isObject()) {
        throw FormatException("Parameters must be a map, was \"" + shownValue(*decoded) + "\"",
                              "Parameters must be a map, was \"***\"");
    }
    TokenParameters parameters;
    const QJsonValue data = decoded->toObject().value(QLatin1String("data"));
    // A reply without "data" yields no parameters, so credentialsFromTokenResponse then reports
    // the missing access token.
    if (data.isUndefined() || data.isNull()) {
        return parameters;
    }
    if (!data.isObject()) {
        throw FormatException("The token reply's \"data\" must be a map");
    }
    const QJsonObject members = data.toObject();
    for (const ParameterName& name : parameterNames) {
        const QJsonValue value = members.value(QLatin1String(name.key));
        // Present keys are copied even when their value is null; later checks treat null as
        // absent.
        if (!value.isUndefined()) {
            parameters.insert(QLatin1String(name.parameter), value);
        }
    }
    return parameters;
}

// The credentials count as expired only strictly after the stored instant; without an expiration
// they never expire.
bool OAuthCredentials::isExpired() const {
    return expirationMillis.has_value() && wallClockMillis() > *expirationMillis;
}

OAuthCredentials credentialsFromTokenResponse(const HttpResponse& response,
                                              const std::string& tokenEndpoint,
                                              std::int64_t startMillis,
                                              const std::vector<std::string>& scopes,
                                              std::string_view delimiter,
                                              const TokenResponseParser& parser) {
    const int status = response.status;
    if (status < 200 || status >= 300) {
        // A 4xx other than 408 and 429 is the service refusing the grant and must carry an
        // "error". 408, 429, 5xx and any other non-2xx status, such as 302, are plain HTTP
        // failures.
        if (status >= 400 && status < 500 && status != 408 && status != 429) {
            if (auto refusal = oauthError(response.body)) {
                throw AuthorizationException(refusal->first, refusal->second);
            }
            throw FormatException("The refusal with status " + std::to_string(status) +
                                  " did not contain required parameter \"error\"");
        }
        throw HttpException("OAuth request for \"" + tokenEndpoint + "\" failed with status " +
                            std::to_string(status));
    }

    // The parser is pluggable. With parseTokenResponse, a 200 reply of text/html throws before any
    // token is read.
    const TokenParameters parameters = parser(response.contentType(), response.body);
    const QJsonValue access = parameters.value(QLatin1String("access_token"));
    if (access.isUndefined() || access.isNull()) {
        throw FormatException("did not contain required parameter \"access_token\"");
    }
    if (!access.isString()) {
        throw FormatException("parameter \"access_token\" was not a string");
    }
    const QJsonValue tokenType = parameters.value(QLatin1String("token_type"));
    if (tokenType.isUndefined() || tokenType.isNull()) {
        throw FormatException("did not contain required parameter \"token_type\"");
    }
    // The comparison ignores case, so "Bearer" passes; a number here is shown as its JSON text.
    if (!tokenType.isString() ||
        tokenType.toString().compare(QLatin1String("bearer"), Qt::CaseInsensitive) != 0) {
        throw FormatException("\"token_type\" must be \"bearer\", was \"" +
                              shortPrintable(shownValue(tokenType)) + "\"");
    }

    OAuthCredentials out;
    out.accessToken = access.toString().toStdString();
    out.refreshToken = optionalTextParameter(parameters, "refresh_token");
    out.idToken = optionalTextParameter(parameters, "id_token");
    out.tokenEndpoint = tokenEndpoint;
    out.scopes = scopes;
    // A granted "scope" replaces the requested scopes; without one the requested list is kept.
    if (const auto granted = optionalTextParameter(parameters, "scope")) {
        out.scopes = splitScopes(*granted, delimiter);
    }
    if (const auto seconds = expiresInSeconds(parameters)) {
        // Expiry counts from the start of the request, less the grace period: expires_in 3600 with
        // start S gives S + 3600000 - expirationGraceMillis.
        out.expirationMillis = startMillis + *seconds * 1000 - expirationGraceMillis;
    }
    return out;
}

OAuthClient::OAuthClient(OAuthCredentials credentials, Options options,
                         std::shared_ptr<HttpClient> httpClient, RefreshCallback onRefreshed)
    : credentials_(std::move(credentials)),
      options_(std::move(options)),
      httpClient_(std::move(httpClient)),
      onRefreshed_(std::move(onRefreshed)) {}

void OAuthClient::get(std::string address, HeaderList headers, ResponseHandler done) {
    authorisedSend(HttpRequest{.method = "GET",
                               .address = std::move(address),
                               .headers = std::move(headers),
                               .body = std::nullopt},
                   std::move(done));
}

void OAuthClient::put(std::string address, HeaderList headers, std::optional<FormFields> body,
                      ResponseHandler done) {
    authorisedSend(
        HttpClient::formRequest("PUT", std::move(address), std::move(headers), std::move(body)),
        std::move(done));
}

void OAuthClient::authorisedSend(HttpRequest request, ResponseHandler done) {
    if (closed_) {
        postError(std::move(done), std::make_exception_ptr(ClientException(
                                       "HTTP request failed. Client is already closed.")));
        return;
    }
    auto sendNow = [this](HttpRequest r, ResponseHandler d) {
        // setHeader replaces any Authorization header the caller passed, in any case. The access
        // token is read at send time, so a request sent after a refresh carries the new one.
        setHeader(r.headers, "Authorization", bearerHeaderValue(credentials_.accessToken));
        httpClient_->send(std::move(r), std::move(d));
    };
    if (!credentials_.isExpired()) {
        sendNow(std::move(request), std::move(done));
        return;
    }
    if (!credentials_.canRefresh()) {
        // When the credentials have expired and cannot be refreshed, the request is never sent and
        // the handler gets an ExpirationException on a later event-loop turn.
        postError(std::move(done), std::make_exception_ptr(ExpirationException()));
        return;
    }
    // The refreshed credentials are used as they come, even when the service
    // gave them a lifetime already over: a second refresh would not help.
    refreshCredentials([self = shared_from_this(), sendNow, request = std::move(request),
                        done = std::move(done)](std::exception_ptr error) mutable {
        // shared_from_this requires the client to be owned by a std::shared_ptr. The captured self
        // keeps the client, and with it sendNow's raw this, alive until the refresh ends.
        if (error) {
            done(HttpResult{.response = std::nullopt, .error = error});
        } else if (self->closed_) {
            done(HttpResult{.response = std::nullopt,
                            .error = std::make_exception_ptr(ClientException(
                                "HTTP request failed. Client is already closed."))});
        } else {
            sendNow(std::move(request), std::move(done));
        }
    });
}

void OAuthClient::refreshCredentials(RefreshDone done) {
    std::exception_ptr refused;
    if (closed_) {
        refused = std::make_exception_ptr(
            ClientException("HTTP request failed. Client is already closed."));
    } else if (!credentials_.canRefresh()) {
        refused = std::make_exception_ptr(
            StateError(std::string(credentials_.isExpired() ? "OAuth credentials have expired and"
                                                            : "OAuth credentials") +
                       " can't be refreshed."));
    }
    if (refused) {
        QTimer::singleShot(0, [done = std::move(done), refused] { done(refused); });
        return;
    }
    // Every caller is queued, but only the first starts a POST. Callers that arrive while
    // refreshing_ is set wait for that result, so several expired requests cost one refresh.
    refreshWaiters_.push_back(std::move(done));
    if (refreshing_) {
        return;
    }
    refreshing_ = true;
    // The start time is taken before the POST, so the lifetime is measured from the earliest
    // moment the token could have been issued.
    const std::int64_t startMillis = wallClockMillis();
    const std::optional<CodeGrantRefresh>& codeGrant = options_.codeGrantRefresh;
    FormFields body{{"grant_type", codeGrant ? "authorization_code" : "refresh_token"},
                    {"refresh_token", *credentials_.refreshToken}};
    if (!credentials_.scopes.empty()) {
        body.emplace_back("scope", joinScopes(credentials_.scopes, options_.delimiter));
    }
    // The secret is sent only together with a client identifier; an empty identifier leaves out
    // both.
    if (!options_.identifier.empty()) {
        body.emplace_back("client_id", options_.identifier);
        if (!options_.secret.empty()) {
            body.emplace_back("client_secret", options_.secret);
        }
    }
    if (codeGrant) {
        body.emplace_back("redirect_uri", codeGrant->redirectUri);
    }
    // The form goes to the code-grant address when one is configured, else to the stored token
    // endpoint, with no extra headers.
    httpClient_->post(codeGrant ? codeGrant->address : *credentials_.tokenEndpoint, {},
                      std::move(body), [self = shared_from_this(), startMillis](HttpResult result) {
                          self->finishRefresh(startMillis, std::move(result));
                      });
}

void OAuthClient::finishRefresh(std::int64_t startMillis, HttpResult result) {
    std::exception_ptr error = result.error;
    if (!error) {
        try {
            OAuthCredentials fresh = credentialsFromTokenResponse(
                *result.response, *credentials_.tokenEndpoint, startMillis, credentials_.scopes,
                options_.delimiter, options_.parser);
            if (!fresh.refreshToken) {
                // A reply without a refresh token keeps the old one, so a later refresh stays
                // possible.
                fresh.refreshToken = credentials_.refreshToken;
            }
            credentials_ = std::move(fresh);
        } catch (...) {
            error = std::current_exception();
        }
    }
    refreshing_ = false;
    // The state is reset and the waiter list swapped out before any callback runs. A waiter that
    // starts another refresh therefore opens a new round instead of joining the list being walked.
    std::vector<RefreshDone> waiters = std::exchange(refreshWaiters_, {});
    // The listener hears only of successful refreshes on an open client, and does so before the
    // waiters resume their requests.
    if (!error && !closed_ && onRefreshed_) {
        onRefreshed_(credentials_);
    }
    for (RefreshDone& waiter : waiters) {
        // Every waiter receives the same error, or a null pointer on success.
        waiter(error);
    }
}

}  // namespace qr

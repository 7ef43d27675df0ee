#pragma once

#include <QJsonObject>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/HttpClient.hpp"
#include "device/log/Log.hpp"

namespace qr {

// A reply of the identity service that is not what OAuth2 expects. Its text
// for log lines (logText) never holds what the reply carried.
class FormatException : public Error {
public:
    explicit FormatException(std::string message, std::string logMessage = {})
        : Error("FormatException", std::move(message)), logMessage_(std::move(logMessage)) {}
    std::string logText() const {
        return kind() + ": " + (logMessage_.empty() ? message() : logMessage_);
    }

private:
    std::string logMessage_;
};

// The identity service refused the grant (an OAuth "error" reply).
class AuthorizationException : public Error {
public:
    AuthorizationException(const std::string& error, std::optional<std::string> description);
};

// An operation the credentials do not allow, such as a refresh without a
// refresh token.
class StateError : public Error {
public:
    explicit StateError(std::string message) : Error("StateError", std::move(message)) {}
};

// The credentials have expired and cannot be refreshed.
class ExpirationException : public Error {
public:
    ExpirationException()
        : Error("ExpirationException", "OAuth2 credentials have expired and can't be refreshed.") {}
};

// A refresh that failed on the way, not by the service's refusal (a 5xx, a
// rate limit): worth trying again later.
class HttpException : public Error {
public:
    explicit HttpException(std::string message) : Error("HttpException", std::move(message)) {}
};

// OAuth2 parameters by name ("access_token", "expires_in", ...).
using TokenParameters = QJsonObject;
using TokenResponseParser = std::function<TokenParameters(
    const std::optional<std::string>& contentType, std::string_view body)>;

// Reads a token reply of the identity service: {"data": {"at", "rt", "_id",
// "type", "exp"}} as "application/json" or "text/javascript". Throws
// FormatException.
TokenParameters parseTokenResponse(const std::optional<std::string>& contentType,
                                   std::string_view body);

// The scopes as one parameter value, `delimiter` between them.
std::string joinScopes(const std::vector<std::string>& items, std::string_view delimiter);

struct OAuthCredentials {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> idToken;
    std::optional<std::string> tokenEndpoint;
    std::vector<std::string> scopes;
    // Wall-clock milliseconds since the epoch (WallClock.hpp).
    std::optional<std::int64_t> expirationMillis;

    bool isExpired() const;
    bool canRefresh() const { return refreshToken.has_value() && tokenEndpoint.has_value(); }
};

// A token reply is trusted until this long before its stated expiry.
inline constexpr std::int64_t expirationGraceMillis = 10'000;

// The credentials of a token reply received for a request started at
// `startMillis`. Throws AuthorizationException for a refusal (a 4xx with an
// OAuth error), FormatException for a reply that does not read as one, and
// HttpException for other failures (5xx, 408, 429, anything else).
OAuthCredentials credentialsFromTokenResponse(const HttpResponse& response,
                                              const std::string& tokenEndpoint,
                                              std::int64_t startMillis,
                                              const std::vector<std::string>& scopes,
                                              std::string_view delimiter,
                                              const TokenResponseParser& parser);

// An HTTP client that authorises every request with the current access token
// ("Authorization: Bearer ...", replacing any such header the request has) and
// refreshes the credentials: when asked, and by itself before a request once
// their expiry has passed. One refresh runs at a time; who asks while one is
// under way waits for it.
class OAuthClient : public std::enable_shared_from_this<OAuthClient> {
public:
    // Called with the refreshed credentials, once they are in the client.
    using RefreshCallback = std::function<void(const OAuthCredentials& credentials)>;
    // Empty error: the client holds refreshed credentials.
    using RefreshDone = std::function<void(std::exception_ptr error)>;

    // A refresh in the form of a code grant, for a service that takes it so:
    // sent to `address` instead of the token endpoint, with "grant_type"
    // "authorization_code" and `redirectUri` as the last field.
    struct CodeGrantRefresh {
        std::string address;
        std::string redirectUri;
    };

    struct Options {
        std::string identifier;
        std::string secret;  // sent in the body, never logged
        std::string delimiter = " ";
        TokenResponseParser parser = parseTokenResponse;
        // None: the refresh grant of OAuth2, at the credentials' token endpoint.
        std::optional<CodeGrantRefresh> codeGrantRefresh = std::nullopt;
    };

    OAuthClient(OAuthCredentials credentials, Options options,
                std::shared_ptr<HttpClient> httpClient, RefreshCallback onRefreshed);

    const OAuthCredentials& credentials() const { return credentials_; }

    void get(std::string address, HeaderList headers, ResponseHandler done);
    void put(std::string address, HeaderList headers, std::optional<FormFields> body,
             ResponseHandler done);

    // Errors: StateError when the credentials cannot be refreshed, else those
    // of credentialsFromTokenResponse and the transport.
    void refreshCredentials(RefreshDone done);

    // Later requests fail with ClientException; those under way run to their
    // end, and a refresh that ends after this is not reported.
    void close() { closed_ = true; }

private:
    void authorisedSend(HttpRequest request, ResponseHandler done);
    void finishRefresh(std::int64_t startMillis, HttpResult result);

    OAuthCredentials credentials_;
    Options options_;
    std::shared_ptr<HttpClient> httpClient_;
    RefreshCallback onRefreshed_;
    bool closed_ = false;
    bool refreshing_ = false;
    std::vector<RefreshDone> refreshWaiters_;
};

}  // namespace qr

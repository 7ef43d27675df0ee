#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/HttpClient.hpp"
#include "cloud/OAuthClient.hpp"

namespace qr {

// The OAuth2 authorization-code grant with PKCE (S256) for one sign-in: it
// makes the authorization address, then takes the redirect that comes back,
// checks it and exchanges its code for credentials. The client identifier
// and secret travel in the exchange's form body.
class AuthorizationGrant {
public:
    // Empty error: the credentials of the exchange.
    using Done =
        std::function<void(std::optional<OAuthCredentials> credentials, std::exception_ptr error)>;
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    struct Options {
        std::string identifier{};
        std::string secret{};  // sent in the body, never logged
        std::string authorizationEndpoint{};
        std::string tokenEndpoint{};
        std::string delimiter = " ";
        TokenResponseParser parser = parseTokenResponse;
    };

    // Throws FormatException when an endpoint is not a service address.
    AuthorizationGrant(Options options, std::weak_ptr<HttpClient> httpClient);

    // The authorization endpoint with response_type, client_id, redirect_uri,
    // code_challenge, code_challenge_method, state and scope, in this order.
    // A grant makes one address; a second call throws StateError.
    std::string authorizationUrl(const std::string& redirectUri,
                                 const std::vector<std::string>& scopes, const std::string& state);

    // The query parameters of the redirect. The state must be the one of the
    // address; an "error" parameter is a refusal; the "code" is exchanged. A
    // grant takes one redirect: later ones, and any after close(), fail with
    // StateError.
    void handleAuthorizationResponse(const Parameters& parameters, Done done);

    void close() { closed_ = true; }

    // 32 random bytes in base64url without padding: 43 characters.
    static std::string makeCodeVerifier();
    // base64url of the SHA-256 of the verifier, without padding.
    static std::string codeChallenge(const std::string& verifier);
    // 128 random bits in base64url: a state no one can guess.
    static std::string makeState();
    // `count` bytes from the operating system's generator.
    static std::string randomBytes(std::size_t count);

private:
    enum class Stage { fresh, awaitingRedirect, finished };

    Options options_;
    std::weak_ptr<HttpClient> httpClient_;
    Stage stage_ = Stage::fresh;
    bool closed_ = false;
    std::string redirectUri_;
    std::vector<std::string> scopes_;
    std::string state_;
    std::string codeVerifier_;
};

// The query parameters of an address, decoded, in order.
AuthorizationGrant::Parameters queryParameters(const std::string& address);

}  // namespace qr

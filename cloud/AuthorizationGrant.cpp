/*
 * Runs one OAuth2 authorization-code sign-in with PKCE. The constructor checks both endpoints and
 * the client identifier. authorizationUrl records the redirect address, scopes and state, and
 * makes a fresh code verifier. handleAuthorizationResponse checks the returned parameters against
 * that state, then posts the code and verifier to the token endpoint. The Stage field forces the
 * order fresh, awaitingRedirect, finished, so a grant yields one address and accepts one redirect;
 * every outcome reaches the Done callback, either deferred through the event loop or from the HTTP
 * client's reply.
 */
#include "cloud/AuthorizationGrant.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <vector>

#include "cloud/CloudRequests.hpp"
#include "cloud/CloudSettings.hpp"
#include "device/base/WallClock.hpp"

namespace qr {
namespace {

// Uses the URL-safe alphabet and drops the '=' padding: 32 bytes (256 bits) become 43 characters,
// and 16 bytes become 22.
std::string base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Returns the first pair whose key matches, so a duplicated key yields its first value. An absent
// key gives nullopt, while a key present with an empty value gives an empty string.
std::optional<std::string> parameter(const AuthorizationGrant::Parameters& parameters,
                                     const std::string& name) {
    for (const auto& [key, value] : parameters) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The zero-delay single shot runs `done` only after the caller has returned, as the network reply
// would. This needs a running Qt event loop.
void failLater(const AuthorizationGrant::Done& done, std::exception_ptr error) {
    QTimer::singleShot(0, [done, error] { done(std::nullopt, error); });
}

}  // namespace

AuthorizationGrant::AuthorizationGrant(Options options, std::weak_ptr<HttpClient> httpClient)
    : options_(std::move(options)), httpClient_(std::move(httpClient)) {
    // Both endpoints are checked here, in the constructor, so a grant that exists never posts to
    // or points the browser at an unchecked address.
    for (const std::string* endpoint : {&options_.authorizationEndpoint, &options_.tokenEndpoint}) {
        if (!isAllowedServiceAddress(QUrl(QString::fromStdString(*endpoint), QUrl::StrictMode))) {
            throw FormatException("The identity service's address is not a service address");
        }
    }
    if (options_.identifier.empty()) {
        throw FormatException("No OAuth client identifier is configured");
    }
}

// From the operating system's generator: these values guard the sign-in, so
// they must not be guessable.
std::string AuthorizationGrant::randomBytes(std::size_t count) {
    // The generator hands out whole words; the buffer holds as many as cover
    // `count`, and the bytes past it are dropped.
    std::vector<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->generate(words.begin(), words.end());
    // Only the first `count` bytes of the words' memory are kept. For example, count 32 fills 8
    // words and uses them all; count 5 takes 2 words and drops 3 bytes.
    return std::string(reinterpret_cast<const char*>(words.data()), count);
}

std::string AuthorizationGrant::makeCodeVerifier() {
    return base64Url(QByteArray::fromStdString(randomBytes(32)));
}

// The hash is taken over the verifier's base64url text, not its raw random bytes. The 32-byte
// digest encodes to 43 characters.
std::string AuthorizationGrant::codeChallenge(const std::string& verifier) {
    return base64Url(
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256));
}

std::string AuthorizationGrant::makeState() {
    return base64Url(QByteArray::fromStdString(randomBytes(16)));
}

std::string AuthorizationGrant::authorizationUrl(const std::string& redirectUri,
                                                 const std::vector<std::string>& scopes,
                                                 const std::string& state) {
    // Only the first call passes, because the stage moves to awaitingRedirect at the end.
    if (stage_ != Stage::fresh) {
        throw StateError("The authorization URL has already been generated.");
    }
    const QUrl redirect(QString::fromStdString(redirectUri), QUrl::StrictMode);
    // A redirect address must parse strictly, carry a scheme and not be relative; otherwise it is
    // rejected before any member changes.
    if (!redirect.isValid() || redirect.scheme().isEmpty() || redirect.isRelative()) {
        throw FormatException("The redirect address is not an absolute address");
    }
    // Kept for the redirect: the exchange repeats redirect_uri, the scopes go to the credentials,
    // and the state is compared with the returned one.
    redirectUri_ = redirectUri;
    scopes_ = scopes;
    state_ = state;
    // A new verifier is made for each address and stays in the grant; only its hash leaves in the
    // query.
    codeVerifier_ = makeCodeVerifier();

    const FormFields query{
        {"response_type", "code"},
        {"client_id", options_.identifier},
        {"redirect_uri", redirectUri},
        {"code_challenge", codeChallenge(codeVerifier_)},
        {"code_challenge_method", "S256"},
        {"state", state},
        {"scope", joinScopes(scopes, options_.delimiter)},
    };
    std::string address = options_.authorizationEndpoint;
    // An endpoint without a query gets '?' before the form; one that already holds a query such as
    // a=1 gets '&', giving a=1&response_type=code and so on.
    address.push_back(address.find('?') == std::string::npos ? '?' : '&');
    address.append(encodeForm(query));
    stage_ = Stage::awaitingRedirect;
    return address;
}

void AuthorizationGrant::handleAuthorizationResponse(const Parameters& parameters, Done done) {
    // The message depends on the stage. A fresh grant reports that no address exists yet; a
    // finished grant, or a closed one still awaiting its redirect, reports that the code was
    // already received.
    if (closed_ || stage_ != Stage::awaitingRedirect) {
        failLater(done, std::make_exception_ptr(
                            StateError(stage_ == Stage::fresh
                                           ? "The authorization URL has not yet been generated."
                                           : "The authorization code has already been received.")));
        return;
    }
    // The grant is marked finished before any check, so a redirect with a wrong state or an error
    // still uses the grant up.
    stage_ = Stage::finished;

    const std::string where =
        "Invalid OAuth response for \"" + options_.authorizationEndpoint + "\": ";
    // A missing state gives nullopt, which never equals the stored string, so it fails here like a
    // wrong state.
    if (parameter(parameters, "state") != state_) {
        failLater(done,
                  std::make_exception_ptr(FormatException(where + "parameter \"state\" did not "
                                                                  "match the request's state.")));
        return;
    }
    // The refusal is examined only after the state matched, so an unrelated page cannot report
    // one.
    if (const auto error = parameter(parameters, "error")) {
        failLater(done, std::make_exception_ptr(AuthorizationException(
                            *error, parameter(parameters, "error_description"))));
        return;
    }
    const auto code = parameter(parameters, "code");
    if (!code || code->empty()) {
        failLater(done, std::make_exception_ptr(FormatException(
                            where + "did not contain required parameter \"code\".")));
        return;
    }

    // The grant holds the HTTP client weakly; once its owner has released it, the exchange fails
    // with a ClientException instead of being sent.
    const std::shared_ptr<HttpClient> client = httpClient_.lock();
    if (!client) {
        failLater(done, std::make_exception_ptr(
                            ClientException("HTTP request failed. Client is already closed.")));
        return;
    }
    FormFields body{
        {"grant_type", "authorization_code"}, {"code", *code},
        {"redirect_uri", redirectUri_},       {"code_verifier", codeVerifier_},
        {"client_id", options_.identifier},
    };
    // client_secret is added only when one is configured; the identifier is always in the body.
    if (!options_.secret.empty()) {
        body.emplace_back("client_secret", options_.secret);
    }
    // The clock is read before the post and handed, with the reply, to
    // credentialsFromTokenResponse.
    const std::int64_t startMillis = wallClockMillis();
    // The callback captures copies of what it needs rather than `this`, so it can still run its
    // parse after the grant is gone.
    client->post(options_.tokenEndpoint, {}, std::move(body),
                 [done = std::move(done), startMillis, tokenEndpoint = options_.tokenEndpoint,
                  scopes = scopes_, delimiter = options_.delimiter,
                  parser = options_.parser](HttpResult result) {
                     // A transport failure is passed on unchanged, with no credentials.
                     if (result.error) {
                         done(std::nullopt, result.error);
                         return;
                     }
                     std::optional<OAuthCredentials> credentials;
                     std::exception_ptr error;
                     // A parse failure is caught and handed to `done` as its error, so nothing
                     // throws out of the HTTP client's callback.
                     try {
                         credentials =
                             credentialsFromTokenResponse(*result.response, tokenEndpoint,
                                                          startMillis, scopes, delimiter, parser);
                     } catch (...) {
                         error = std::current_exception();
                     }
                     done(std::move(credentials), error);
                 });
}

// Values are fully decoded and duplicates are kept in order. An address without a query yields an
// empty list, which then fails the state check.
AuthorizationGrant::Parameters queryParameters(const std::string& address) {
    AuthorizationGrant::Parameters out;
    const QUrlQuery query(QUrl(QString::fromStdString(address)));
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        out.emplace_back(key.toStdString(), value.toStdString());
    }
    return out;
}

}  // namespace qr

/*
 * Builds the APIRequest values for the cloud calls as pure functions with no shared state. Each
 * builder joins a base address from CloudSettings to a path through serviceAddress, adds a bearer
 * Authorization header and, on some calls, the client version header. The builders percent-encode
 * query fields with encodeForm and the device uid as a path segment. Only
 * buildDevicePasswordRequest sets a body.
 */
#include "cloud/CloudRequests.hpp"

namespace qr {
namespace {

constexpr std::string_view authorizationHeader = "Authorization";
constexpr std::string_view clientVersionHeader = "x-client-version";

// The unreserved set of RFC 3986; every other byte gets encoded.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::vector<std::string> buildScopeList() {
    // Each name but the last gets ", " appended, giving "profile, ", "devices, ",
    // "devices_control, " and "wrbcloud_workers".
    const std::array<std::string_view, 4> names{"profile", "devices", "devices_control",
                                                "wrbcloud_workers"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string scope(names[i]);
        if (i + 1 < names.size()) {
            scope.append(", ");
        }
        out.push_back(std::move(scope));
    }
    return out;
}

std::string bearerHeaderValue(std::string_view token) {
    std::string out = "Bearer ";
    out.append(token);
    return out;
}

// The byte is cast to unsigned char so that bytes of 0x80 and above index digits correctly. For
// example, a space (0x20) becomes "%20", and byte 0xC3 gives high nibble 12 and low nibble 3, so
// "%C3".
std::string percentEncode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // The input length is a lower bound for the output, because each encoded byte grows to three
    // characters.
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

// Puts '&' before every pair but the first, so an empty list gives "" and {"a b","1"} gives
// "a%20b=1".
std::string encodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) {
            out.push_back('&');
        }
        out.append(percentEncode(key));
        out.push_back('=');
        out.append(percentEncode(value));
    }
    return out;
}

std::string deviceUrl(const CloudSettings& settings, std::string_view deviceUid) {
    // The uid is encoded on its own, so a '/' in it becomes %2F and cannot add a path segment.
    return serviceAddress(settings.coreApiAddress, "V2/Devices") + "/" + percentEncode(deviceUid);
}

std::string deviceInstanceInfoUrl(const CloudSettings& settings, std::string_view deviceUid) {
    return deviceUrl(settings, deviceUid) + "/" + "PLD";
}

APIRequest buildSignOutRequest(const CloudSettings& settings, std::string_view accessToken,
                               const std::vector<std::string>& scopes, std::string_view state) {
    // The access token travels in the query, not in an Authorization header. FormFields keeps
    // order, so the fields go out as listed, then one "scope" field per scope, then state last.
    FormFields query{
        {"token", std::string(accessToken)},
        {"client_id", settings.clientIdentifier},
        {"redirect_uri", settings.redirectUri},
        {"response_type", "code"},
    };
    for (const auto& scope : scopes) {
        query.emplace_back("scope", scope);
    }
    query.emplace_back("state", std::string(state));
    return APIRequest{
        .type = RequestType::get,
        .address = serviceAddress(settings.identityServiceAddress, "oauth2/token/signout") + "?" +
                   encodeForm(query),
        .headers = {{std::string(clientVersionHeader), std::string(defaultClientVersion)}},
        .body = std::nullopt,
    };
}

APIRequest buildUserInfoRequest(const CloudSettings& settings, std::string_view accessToken) {
    // Along with sign-out, this is one of the two calls that carry the client version header.
    return APIRequest{
        .type = RequestType::get,
        .address = serviceAddress(settings.coreApiAddress, "V2/"),
        .headers = {{std::string(authorizationHeader), bearerHeaderValue(accessToken)},
                    {std::string(clientVersionHeader), std::string(defaultClientVersion)}},
        .body = std::nullopt,
    };
}

APIRequest buildCloudControlSummaryRequest(const CloudSettings& settings,
                                           std::string_view accessToken) {
    // Sends no client version header, unlike sign-out and user info.
    return APIRequest{
        .type = RequestType::get,
        .address = serviceAddress(settings.coreApiAddress, "V3/CloudControl/brief"),
        .headers = {{std::string(authorizationHeader), bearerHeaderValue(accessToken)}},
        .body = std::nullopt,
    };
}

APIRequest buildCloudInstanceInfoRequest(const CloudSettings& settings,
                                         std::string_view accessToken, std::string_view deviceUid) {
    return APIRequest{
        .type = RequestType::get,
        .address = deviceInstanceInfoUrl(settings, deviceUid),
        .headers = {{std::string(authorizationHeader), bearerHeaderValue(accessToken)}},
        .body = std::nullopt,
    };
}

APIRequest buildDevicePasswordRequest(const CloudSettings& settings, std::string_view accessToken,
                                      std::string_view deviceUid,
                                      const std::optional<std::string>& password) {
    // The body is always set for this PUT, even when password is none; in that case it holds
    // whatever toJson gives for an empty password.
    return APIRequest{
        .type = RequestType::put,
        .address = deviceUrl(settings, deviceUid),
        .headers = {{std::string(authorizationHeader), bearerHeaderValue(accessToken)}},
        .body = APIPutDevice{.password = password}.toJson(),
    };
}

}  // namespace qr

#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/CloudRecords.hpp"
#include "cloud/CloudSettings.hpp"
#include "device/base/EnumClass.hpp"

namespace qr {

class RequestType : public EnumClass<RequestType> {
public:
    enum Value : int { get, put };
    QR_ENUM_VALUE_MEMBERS(RequestType)

    static constexpr std::string_view typeName = "RequestType";
    static constexpr std::array<std::string_view, 2> valueNames{"get", "put"};
};

// One call of the cloud account to a service, executed by CloudAgent::send.
struct APIRequest {
    RequestType type;
    std::string address;  // full and percent-encoded
    std::map<std::string, std::string> headers;
    std::optional<FormFields> body;  // sent as "application/x-www-form-urlencoded"
};

// The value of "x-client-version" on the calls that carry it.
inline constexpr std::string_view defaultClientVersion = "1.0.0";

// The OAuth scopes in order, each but the last with ", " appended: the
// identity service expects exactly these texts, so joined with " " the names
// are separated by a comma and two blanks.
std::vector<std::string> buildScopeList();

std::string bearerHeaderValue(std::string_view token);

// Percent-encoding of one form or query component, or one path segment:
// everything but letters, digits and "-._~" becomes %XX of its UTF-8 bytes, so
// '+', '&', '=' and '/' arrive as they were sent.
std::string percentEncode(std::string_view text);
// "key=value&..." with each key and value encoded.
std::string encodeForm(const FormFields& fields);

// Core API "V2/Devices/<uid>", the uid encoded as one path segment.
std::string deviceUrl(const CloudSettings& settings, std::string_view deviceUid);
// deviceUrl + "/PLD".
std::string deviceInstanceInfoUrl(const CloudSettings& settings, std::string_view deviceUid);

APIRequest buildSignOutRequest(const CloudSettings& settings, std::string_view accessToken,
                               const std::vector<std::string>& scopes, std::string_view state);
APIRequest buildUserInfoRequest(const CloudSettings& settings, std::string_view accessToken);
APIRequest buildCloudControlSummaryRequest(const CloudSettings& settings,
                                           std::string_view accessToken);
APIRequest buildCloudInstanceInfoRequest(const CloudSettings& settings,
                                         std::string_view accessToken, std::string_view deviceUid);
APIRequest buildDevicePasswordRequest(const CloudSettings& settings, std::string_view accessToken,
                                      std::string_view deviceUid,
                                      const std::optional<std::string>& password);

}  // namespace qr

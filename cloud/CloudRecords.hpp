/*
 * Declares the records read from the core API's replies and the enumerations they use. Each
 * record's fromJson reads one JSON object, and nested records are read through their own fromJson:
 * the summary holds data, which holds sites, then devices, then firmware, geolocation and endpoint
 * with its address. The instance info holds metadata, data with location and permissions, and
 * errors. Each enumeration pairs a Value list with name arrays indexed by position, so the arrays
 * must follow the enum's order. Defaulted equality compares every member in declaration order.
 * APIPutDevice goes the other way and turns a record into request form fields.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/base/EnumClass.hpp"
#include "device/log/Log.hpp"

// Forward declarations are enough because the Qt JSON types appear only in declarations here, so
// code that calls jsonObjectOf or a fromJson must include the Qt headers itself.
class QJsonObject;
class QJsonValue;

namespace qr {

// Records read from the core API's replies. Every reader is strict: a missing
// required key, a member of the wrong type or an unknown enumeration text
// throws JsonReadError (or a subclass), and the caller gives none. Numbers are
// accepted as integers or fractions and truncated where an int is kept.

// A reply body as a JSON object; none when it is not one.
std::optional<QJsonObject> jsonObjectOf(std::string_view body);

// The root of the read errors, so one handler of JsonReadError also catches both subclasses below;
// this constructor gives Error the kind text "JsonReadError".
class JsonReadError : public Error {
public:
    explicit JsonReadError(std::string message) : Error("JsonReadError", std::move(message)) {}

protected:
    // Lets a subclass pass its own kind text to Error instead of "JsonReadError", as
    // UnsupportedValueError does.
    JsonReadError(std::string kind, std::string message)
        : Error(std::move(kind), std::move(message)) {}
};

// Keys that must be present (a null value counts as present) but are not.
class MissingRequiredKeysError : public JsonReadError {
public:
    explicit MissingRequiredKeysError(std::vector<std::string> keys);
    const std::vector<std::string>& missingKeys() const { return keys_; }

private:
    // The keys handed to the constructor, returned by missingKeys in the same order.
    std::vector<std::string> keys_;
};

// An enumeration text that names no value.
class UnsupportedValueError : public JsonReadError {
public:
    // Reports the kind "ArgumentError" to Error, not its own class name, while still being caught
    // as a JsonReadError.
    explicit UnsupportedValueError(std::string message)
        : JsonReadError("ArgumentError", std::move(message)) {}
};

class UserRoleType : public EnumClass<UserRoleType> {
public:
    // jsonText indexes jsonTexts by position, so a new value needs an entry at the same place in
    // both arrays and a larger array size.
    enum Value : int { admin, standardUser };
    QR_ENUM_VALUE_MEMBERS(UserRoleType)

    static constexpr std::string_view typeName = "UserRoleType";
    static constexpr std::array<std::string_view, 2> valueNames{"admin", "standardUser"};
    static constexpr std::array<std::string_view, 2> jsonTexts{"admin", "standardUser"};

    // The text is looked up by ordinal(), so standardUser at position 1 gives jsonTexts[1],
    // "standardUser"; a value outside the array's range would index past its end.
    std::string_view jsonText() const { return jsonTexts[static_cast<std::size_t>(ordinal())]; }
};

// The first role whose JSON text equals `text`, or none.
std::optional<UserRoleType> userRoleTypeFromJson(std::string_view text);

class APIGetUserCloudControlSummaryEndpointProtocolType
    : public EnumClass<APIGetUserCloudControlSummaryEndpointProtocolType> {
public:
    // Position 0 is tcp and 1 is udp, matching both arrays below.
    enum Value : int { tcp, udp };
    QR_ENUM_VALUE_MEMBERS(APIGetUserCloudControlSummaryEndpointProtocolType)

    static constexpr std::string_view typeName =
        "APIGetUserCloudControlSummaryEndpointProtocolType";
    static constexpr std::array<std::string_view, 2> valueNames{"tcp", "udp"};
    static constexpr std::array<std::string_view, 2> jsonTexts{"tcp", "udp"};

    std::string_view jsonText() const { return jsonTexts[static_cast<std::size_t>(ordinal())]; }
};

// Null and texts that name no protocol throw UnsupportedValueError.
APIGetUserCloudControlSummaryEndpointProtocolType decodeEndpointProtocolType(
    const QJsonValue& value);

// This enumeration has no jsonTexts array, so valueNames serves as both the display name and the
// text read from JSON.
class APIGetWrbCloudInstanceInfoUserPermissionsData
    : public EnumClass<APIGetWrbCloudInstanceInfoUserPermissionsData> {
public:
    // `delete` is a keyword; the value keeps the text "delete".
    enum Value : int {
        // The order here must match valueNames, since name() and jsonText() are taken by position:
        // delete_ at position 2 pairs with "delete".
        read,
        write,
        delete_,
        ccRemote,
        ccRemoteAdvanced,
        ccWriteSettings,
        ccFwUpgrade,
        ccManageShow,
        ccManageVirtualScene,
        ccManageAutomations,
    };
    QR_ENUM_VALUE_MEMBERS(APIGetWrbCloudInstanceInfoUserPermissionsData)

    static constexpr std::string_view typeName = "APIGetWrbCloudInstanceInfoUserPermissionsData";
    static constexpr std::array<std::string_view, 10> valueNames{"read",
                                                                 "write",
                                                                 "delete",
                                                                 "ccRemote",
                                                                 "ccRemoteAdvanced",
                                                                 "ccWriteSettings",
                                                                 "ccFwUpgrade",
                                                                 "ccManageShow",
                                                                 "ccManageVirtualScene",
                                                                 "ccManageAutomations"};

    // Returns name(), so the wire text comes from valueNames and is "delete" for delete_.
    std::string_view jsonText() const { return name(); }
};

// Null and unknown texts give none; a value that is neither null nor a text
// throws.
std::optional<APIGetWrbCloudInstanceInfoUserPermissionsData> decodeUserPermission(
    const QJsonValue& value);

// The reply's metadata block; status is an int, so a fractional number in the reply is truncated
// toward zero.
struct APIMetadata {
    int status = 0;
    std::string msg;
    std::string resource;
    std::string method;
    std::string environment;
    std::string name;
    std::string version;
    std::string date;

    static APIMetadata fromJson(const QJsonObject& json);
    friend bool operator==(const APIMetadata&, const APIMetadata&) = default;
};

// One entry of a reply's error list; stack is optional and stays none when the reply gives no
// stack.
struct APIError {
    std::string code;
    int statusCode = 0;
    std::string name;
    std::string text;
    std::string message;
    std::optional<std::string> stack;

    static APIError fromJson(const QJsonObject& json);
    friend bool operator==(const APIError&, const APIError&) = default;
};

// Only uid is a plain string; every other member is optional, and role is none when the reply
// gives no role.
struct CloudUser {
    std::string uid;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> displayName;
    std::optional<std::string> email;
    std::optional<std::string> pictureUrl;
    std::optional<UserRoleType> role;

    static CloudUser fromJson(const QJsonObject& json);
    friend bool operator==(const CloudUser&, const CloudUser&) = default;
};

struct APIGetUserCloudControlSummaryFirmware {
    std::string version;
    int versionInt = 0;
    int bcd = 0;
    std::optional<std::string> date;

    static APIGetUserCloudControlSummaryFirmware fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummaryFirmware&,
                           const APIGetUserCloudControlSummaryFirmware&) = default;
};

// Read only to validate the reply; nothing of it is kept.
struct APIGetUserCloudControlSummaryGeolocation {
    // With no members, defaulted equality always holds, so two devices never compare unequal
    // because of their geolocation.
    static APIGetUserCloudControlSummaryGeolocation fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummaryGeolocation&,
                           const APIGetUserCloudControlSummaryGeolocation&) = default;
};

struct APIGetUserCloudControlSummaryEndpointAddress {
    std::string hostname;
    int port = 0;

    static APIGetUserCloudControlSummaryEndpointAddress fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummaryEndpointAddress&,
                           const APIGetUserCloudControlSummaryEndpointAddress&) = default;
};

struct APIGetUserCloudControlSummaryEndpoint {
    // Only the tcp address is kept, even though the protocol enumeration also names udp.
    APIGetUserCloudControlSummaryEndpointAddress tcp;

    static APIGetUserCloudControlSummaryEndpoint fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummaryEndpoint&,
                           const APIGetUserCloudControlSummaryEndpoint&) = default;
};

// connectivityState and deviceState are kept as plain ints; no enumeration of their values is
// declared here.
struct APIGetUserCloudControlSummaryDevice {
    std::optional<std::string> uid;
    std::optional<std::string> guid;
    std::optional<std::string> siteUid;
    std::string serial;
    std::string deviceUid;
    APIGetUserCloudControlSummaryFirmware firmware;
    int typeId = 0;
    std::string typeName;
    std::string name;
    std::optional<std::string> lastTcpPingDate;
    std::optional<std::string> lastUdpPingDate;
    std::optional<std::string> icon;
    APIGetUserCloudControlSummaryGeolocation geolocation;
    APIGetUserCloudControlSummaryEndpoint endpoint;
    int connectivityState = 0;
    int deviceState = 0;

    static APIGetUserCloudControlSummaryDevice fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummaryDevice&,
                           const APIGetUserCloudControlSummaryDevice&) = default;
};

struct APIGetUserCloudControlSummarySite {
    std::string uid;
    std::string name;
    std::vector<APIGetUserCloudControlSummaryDevice> devices;

    static APIGetUserCloudControlSummarySite fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummarySite&,
                           const APIGetUserCloudControlSummarySite&) = default;
};

struct APIGetUserCloudControlSummaryData {
    std::vector<APIGetUserCloudControlSummarySite> sites;

    static APIGetUserCloudControlSummaryData fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummaryData&,
                           const APIGetUserCloudControlSummaryData&) = default;
};

// The metadata and errors are validated; only the data is kept.
struct APIGetUserCloudControlSummary {
    // Only data is kept, so callers can't see metadata or errors here, unlike
    // APIGetWrbCloudInstanceInfo.
    APIGetUserCloudControlSummaryData data;

    static APIGetUserCloudControlSummary fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetUserCloudControlSummary&,
                           const APIGetUserCloudControlSummary&) = default;
};

struct APIGetWrbCloudInstanceInfoLocation {
    std::string continent;
    std::string continentCode;
    std::string country;
    std::string countryCode;
    std::string region;
    std::string regionName;
    std::optional<std::string> city;
    // Coordinates are doubles, so unlike the int members they keep their fractional part.
    double lat = 0;
    double lon = 0;

    static APIGetWrbCloudInstanceInfoLocation fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetWrbCloudInstanceInfoLocation&,
                           const APIGetWrbCloudInstanceInfoLocation&) = default;
};

struct APIGetWrbCloudInstanceInfoData {
    APIGetWrbCloudInstanceInfoLocation location;
    bool canBeUsed = false;
    std::string websocketDomain;
    std::string websocketHost;
    int websocketPort = 0;
    std::string websocketPath;
    std::string uid;
    std::string token;  // the device link's token: never logged
    // Each element can be none, the result decodeUserPermission gives for null or unknown texts,
    // so a permission text this program does not know does not fail the reply.
    std::vector<std::optional<APIGetWrbCloudInstanceInfoUserPermissionsData>> userPermissions;

    static APIGetWrbCloudInstanceInfoData fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetWrbCloudInstanceInfoData&,
                           const APIGetWrbCloudInstanceInfoData&) = default;
};

// Keeps metadata and errors next to data, whereas the summary reply keeps data alone.
struct APIGetWrbCloudInstanceInfo {
    APIMetadata metadata;
    APIGetWrbCloudInstanceInfoData data;
    std::vector<APIError> errors;

    static APIGetWrbCloudInstanceInfo fromJson(const QJsonObject& json);
    friend bool operator==(const APIGetWrbCloudInstanceInfo&,
                           const APIGetWrbCloudInstanceInfo&) = default;
};

// The form fields of a request body, in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// The body of the device password PUT: "password" only when one is set.
struct APIPutDevice {
    // When set, this becomes the only form field; when none, the form has no field at all.
    std::optional<std::string> password;

    // Gives form fields in send order, not a JSON object; buildDevicePasswordRequest places them
    // in the request body.
    FormFields toJson() const;
};

}  // namespace qr

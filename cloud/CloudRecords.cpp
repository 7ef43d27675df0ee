/*
 * Reads the cloud API's JSON replies into typed records and builds the form of a device update.
 * Each record's fromJson wraps its object in Fields, which turns a missing key into null, checks
 * each member's JSON type and throws JsonReadError naming record.key and what it found. Nested
 * records are read by calling their own fromJson on sub-objects, so the first failure at any depth
 * aborts the whole reply. Several readers check members they do not return, so a reply that lacks
 * or mistypes those still fails to read. Enum-like values are matched by comparing their jsonText
 * with each entry of the type's values().
 */
#include "cloud/CloudRecords.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace qr {
namespace {

// Names a JSON value's type for error messages; an Undefined value reads as "nothing".
std::string typeOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return "a bool";
        case QJsonValue::Double:
            return "a number";
        case QJsonValue::String:
            return "a text";
        case QJsonValue::Array:
            return "a list";
        case QJsonValue::Object:
            return "an object";
        case QJsonValue::Undefined:
            break;
    }
    return "nothing";
}

// The value as it appears in JSON, for error messages.
std::string jsonText(const QJsonValue& value) {
    // Texts are shown without quotes.
    if (value.isString()) {
        return value.toString().toStdString();
    }
    // A bare scalar cannot be a QJsonDocument, so it is wrapped in a one-item array and the
    // brackets are cut off: 12.5 serialises as [12.5] and becomes 12.5, and true becomes [true]
    // and then true.
    const QJsonArray wrapped{value};
    const QByteArray text = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2).toStdString();
}

// Typed access to the members of one object; a miss names the record and key.
class Fields {
public:
    // Holds a reference to the object and a view of the record name, so a Fields must not outlive
    // either; each reader keeps its Fields inside its own call.
    Fields(const QJsonObject& json, std::string_view record) : json_(json), record_(record) {}

    // Presence only, not type: a key present with null passes here and fails later in its typed
    // read. Every missing key is collected first, so one MissingRequiredKeysError names all of
    // them in the order given.
    void requireKeys(std::initializer_list<const char*> keys) const {
        std::vector<std::string> missing;
        for (const char* key : keys) {
            if (!json_.contains(QLatin1String(key))) {
                missing.emplace_back(key);
            }
        }
        if (!missing.empty()) {
            throw MissingRequiredKeysError(std::move(missing));
        }
    }

    // Missing and null are made the same, so every optional reader accepts an absent key and every
    // required reader reports a missing one as "found null".
    QJsonValue value(const char* key) const {
        const QJsonValue v = json_.value(QLatin1String(key));
        return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
    }

    std::string text(const char* key) const {
        const QJsonValue v = value(key);
        if (!v.isString()) {
            fail(key, "a text", v);
        }
        return v.toString().toStdString();
    }

    // Null or absent gives none; any other non-text value, such as 5, still throws through text().
    std::optional<std::string> optionalText(const char* key) const {
        const QJsonValue v = value(key);
        if (v.isNull()) {
            return std::nullopt;
        }
        return text(key);
    }

    double number(const char* key) const {
        const QJsonValue v = value(key);
        if (!v.isDouble()) {
            fail(key, "a number", v);
        }
        return v.toDouble();
    }

    // Null or absent gives none; a present non-number throws through number().
    std::optional<double> optionalNumber(const char* key) const {
        if (value(key).isNull()) {
            return std::nullopt;
        }
        return number(key);
    }

    // A number kept as an int: fractions are cut toward zero.
    int integer(const char* key) const {
        // Truncation comes first, then the range test: 2.9 gives 2, -2.9 gives -2, and 3e9 exceeds
        // the int maximum and throws, naming the key. The negated test also rejects NaN, which
        // fails both comparisons.
        const double d = std::trunc(number(key));
        if (!(d >= static_cast<double>(std::numeric_limits<int>::min()) &&
              d <= static_cast<double>(std::numeric_limits<int>::max()))) {
            throw JsonReadError(where(key) + ": " + std::to_string(d) + " is out of range");
        }
        return static_cast<int>(d);
    }

    bool boolean(const char* key) const {
        const QJsonValue v = value(key);
        if (!v.isBool()) {
            fail(key, "a bool", v);
        }
        return v.toBool();
    }

    QJsonObject object(const char* key) const {
        const QJsonValue v = value(key);
        if (!v.isObject()) {
            fail(key, "an object", v);
        }
        return v.toObject();
    }

    // Checks only: a present value must be an object, and nothing is returned.
    void optionalObject(const char* key) const {
        if (!value(key).isNull()) {
            object(key);
        }
    }

    QJsonArray list(const char* key) const {
        const QJsonValue v = value(key);
        if (!v.isArray()) {
            fail(key, "a list", v);
        }
        return v.toArray();
    }

    // Every item must be an object. The first item whose own fromJson throws ends the whole list,
    // so no partial vector is ever returned.
    template <typename Record>
    std::vector<Record> objects(const char* key) const {
        std::vector<Record> out;
        const QJsonArray items = list(key);
        out.reserve(static_cast<std::size_t>(items.size()));
        for (const QJsonValue& item : items) {
            if (!item.isObject()) {
                throw JsonReadError(where(key) + ": expected a list of objects, found " +
                                    typeOf(item));
            }
            out.push_back(Record::fromJson(item.toObject()));
        }
        return out;
    }

private:
    // Prefix of each message, such as "APIError.code".
    std::string where(const char* key) const { return std::string(record_) + "." + key; }

    // Marked noreturn so the typed readers need no return value after a failed type check.
    [[noreturn]] void fail(const char* key, const char* expected, const QJsonValue& got) const {
        throw JsonReadError(where(key) + ": expected " + expected + ", found " + typeOf(got));
    }

    const QJsonObject& json_;
    std::string_view record_;
};

// Every value of Enum in values() order, joined by ", ", for UnsupportedValueError messages.
template <typename Enum>
std::string supportedValues() {
    std::string out;
    for (const Enum& value : Enum::values()) {
        if (!out.empty()) {
            out.append(", ");
        }
        out.append(value.jsonText());
    }
    return out;
}

}  // namespace

// None for text that does not parse as JSON and for a document whose top level is an array or a
// scalar, such as [1].
std::optional<QJsonObject> jsonObjectOf(std::string_view body) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    if (!doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

namespace {

// Joins with ", " and adds no separator at the ends: {"msg", "date"} gives "msg, date".
std::string joinKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& key : keys) {
        if (!out.empty()) {
            out.append(", ");
        }
        out.append(key);
    }
    return out;
}

}  // namespace

// The message names every key: {"msg", "date"} reads "Required keys are missing: msg, date.".
MissingRequiredKeysError::MissingRequiredKeysError(std::vector<std::string> keys)
    : JsonReadError("MissingRequiredKeysError",
                    "Required keys are missing: " + joinKeys(keys) + "."),
      keys_(std::move(keys)) {}

// The role whose jsonText equals the text exactly; an unknown role gives none rather than an
// error.
std::optional<UserRoleType> userRoleTypeFromJson(std::string_view text) {
    return UserRoleType::findFirst(
        [text](const UserRoleType& role) { return role.jsonText() == text; });
}

APIGetUserCloudControlSummaryEndpointProtocolType decodeEndpointProtocolType(
    const QJsonValue& value) {
    using Type = APIGetUserCloudControlSummaryEndpointProtocolType;
    // A null or absent protocol is refused, and the message lists the supported values.
    if (value.isNull() || value.isUndefined()) {
        throw UnsupportedValueError("A value must be provided. Supported values: " +
                                    supportedValues<Type>());
    }
    if (value.isString()) {
        const std::string text = value.toString().toStdString();
        if (auto found = Type::findFirst([&](const Type& t) { return t.jsonText() == text; })) {
            return *found;
        }
    }
    // A non-text or unmatched value is shown as JSON text: the number 3 reads "`3` is not one of
    // the supported values: …".
    throw UnsupportedValueError("`" + jsonText(value) +
                                "` is not one of the supported values: " + supportedValues<Type>());
}

// Null or absent gives an empty entry, and so does an unknown text, because findFirst finds
// nothing. Only a value that is neither text nor null throws.
std::optional<APIGetWrbCloudInstanceInfoUserPermissionsData> decodeUserPermission(
    const QJsonValue& value) {
    using Permission = APIGetWrbCloudInstanceInfoUserPermissionsData;
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        throw JsonReadError("A user permission must be a text or null, found " + typeOf(value));
    }
    const std::string text = value.toString().toStdString();
    return Permission::findFirst([&](const Permission& p) { return p.jsonText() == text; });
}

APIMetadata APIMetadata::fromJson(const QJsonObject& json) {
    const Fields f(json, "APIMetadata");
    // All eight keys are checked for presence before any typed read, so a reply lacking several of
    // them is reported once with all of their names.
    f.requireKeys(
        {"status", "msg", "resource", "method", "environment", "name", "version", "date"});
    return APIMetadata{
        .status = f.integer("status"),
        .msg = f.text("msg"),
        .resource = f.text("resource"),
        .method = f.text("method"),
        .environment = f.text("environment"),
        .name = f.text("name"),
        .version = f.text("version"),
        .date = f.text("date"),
    };
}

// stack is the only optional member and is left out of the required set.
APIError APIError::fromJson(const QJsonObject& json) {
    const Fields f(json, "APIError");
    f.requireKeys({"code", "statusCode", "name", "text", "message"});
    return APIError{
        .code = f.text("code"),
        .statusCode = f.integer("statusCode"),
        .name = f.text("name"),
        .text = f.text("text"),
        .message = f.text("message"),
        .stack = f.optionalText("stack"),
    };
}

CloudUser CloudUser::fromJson(const QJsonObject& json) {
    const Fields f(json, "CloudUser");
    CloudUser user{
        .uid = f.text("uid"),
        .firstName = f.optionalText("firstName"),
        .lastName = f.optionalText("lastName"),
        .displayName = f.optionalText("displayName"),
        .email = f.optionalText("email"),
        .pictureUrl = f.optionalText("pictureUrl"),
        .role = std::nullopt,
    };
    // An unknown role text leaves role as none instead of failing the whole user.
    if (const auto role = f.optionalText("role")) {
        user.role = userRoleTypeFromJson(*role);
    }
    return user;
}

APIGetUserCloudControlSummaryFirmware APIGetUserCloudControlSummaryFirmware::fromJson(
    const QJsonObject& json) {
    const Fields f(json, "APIGetUserCloudControlSummaryFirmware");
    return APIGetUserCloudControlSummaryFirmware{
        .version = f.text("version"),
        .versionInt = f.integer("versionInt"),
        .bcd = f.integer("bcd"),
        .date = f.optionalText("date"),
    };
}

APIGetUserCloudControlSummaryGeolocation APIGetUserCloudControlSummaryGeolocation::fromJson(
    const QJsonObject& json) {
    const Fields f(json, "APIGetUserCloudControlSummaryGeolocation");
    // Geolocation is checked member by member: each text and both coordinates may be null or
    // absent, but a present value of the wrong type throws; the record returned is empty.
    for (const char* key : {"city", "country", "countryCode", "query", "region", "status"}) {
        f.optionalText(key);
    }
    f.optionalNumber("lat");
    f.optionalNumber("lon");
    return {};
}

APIGetUserCloudControlSummaryEndpointAddress APIGetUserCloudControlSummaryEndpointAddress::fromJson(
    const QJsonObject& json) {
    const Fields f(json, "APIGetUserCloudControlSummaryEndpointAddress");
    APIGetUserCloudControlSummaryEndpointAddress out{
        .hostname = f.text("hostname"),
        .port = f.integer("port"),
    };
    // isTgn must be present and a bool for the address to read.
    f.boolean("isTgn");
    return out;
}

APIGetUserCloudControlSummaryEndpoint APIGetUserCloudControlSummaryEndpoint::fromJson(
    const QJsonObject& json) {
    const Fields f(json, "APIGetUserCloudControlSummaryEndpoint");
    // The default protocol must be one of the supported values for the endpoint to read; the udp
    // address must also read as an address, yet only tcp is returned.
    decodeEndpointProtocolType(f.value("defaultProtocol"));
    APIGetUserCloudControlSummaryEndpoint out{
        .tcp = APIGetUserCloudControlSummaryEndpointAddress::fromJson(f.object("tcp")),
    };
    APIGetUserCloudControlSummaryEndpointAddress::fromJson(f.object("udp"));
    return out;
}

APIGetUserCloudControlSummaryDevice APIGetUserCloudControlSummaryDevice::fromJson(
    const QJsonObject& json) {
    // Only uid, guid, siteUid, the two ping dates and icon may be null or absent. Firmware,
    // geolocation and endpoint are read in full, so a failure in any of them fails this device,
    // its site and the summary.
    const Fields f(json, "APIGetUserCloudControlSummaryDevice");
    return APIGetUserCloudControlSummaryDevice{
        .uid = f.optionalText("uid"),
        .guid = f.optionalText("guid"),
        .siteUid = f.optionalText("siteUid"),
        .serial = f.text("serial"),
        .deviceUid = f.text("deviceUid"),
        .firmware = APIGetUserCloudControlSummaryFirmware::fromJson(f.object("firmware")),
        .typeId = f.integer("typeId"),
        .typeName = f.text("typeName"),
        .name = f.text("name"),
        .lastTcpPingDate = f.optionalText("lastTcpPingDate"),
        .lastUdpPingDate = f.optionalText("lastUdpPingDate"),
        .icon = f.optionalText("icon"),
        .geolocation = APIGetUserCloudControlSummaryGeolocation::fromJson(f.object("geolocation")),
        .endpoint = APIGetUserCloudControlSummaryEndpoint::fromJson(f.object("endpoint")),
        .connectivityState = f.integer("connectivityState"),
        .deviceState = f.integer("deviceState"),
    };
}

APIGetUserCloudControlSummarySite APIGetUserCloudControlSummarySite::fromJson(
    const QJsonObject& json) {
    const Fields f(json, "APIGetUserCloudControlSummarySite");
    // These members are type-checked before uid and name are read, and none of them is returned.
    // permissions must be an object, while license may be null or absent.
    for (const char* key : {"guid", "color", "icon", "licenseUid", "ownerUid"}) {
        f.text(key);
    }
    f.boolean("isMine");
    f.object("permissions");
    f.optionalObject("license");
    return APIGetUserCloudControlSummarySite{
        .uid = f.text("uid"),
        .name = f.text("name"),
        .devices = f.objects<APIGetUserCloudControlSummaryDevice>("devices"),
    };
}

APIGetUserCloudControlSummaryData APIGetUserCloudControlSummaryData::fromJson(
    const QJsonObject& json) {
    const Fields f(json, "APIGetUserCloudControlSummaryData");
    return APIGetUserCloudControlSummaryData{
        .sites = f.objects<APIGetUserCloudControlSummarySite>("sites"),
    };
}

APIGetUserCloudControlSummary APIGetUserCloudControlSummary::fromJson(const QJsonObject& json) {
    const Fields f(json, "APIGetUserCloudControlSummary");
    // $metadata and every entry of errors must read, each entry as an APIError, for the summary to
    // read; only data is returned.
    APIMetadata::fromJson(f.object("$metadata"));
    APIGetUserCloudControlSummary out{
        .data = APIGetUserCloudControlSummaryData::fromJson(f.object("data")),
    };
    f.objects<APIError>("errors");
    return out;
}

APIGetWrbCloudInstanceInfoLocation APIGetWrbCloudInstanceInfoLocation::fromJson(
    const QJsonObject& json) {
    const Fields f(json, "APIGetWrbCloudInstanceInfoLocation");
    return APIGetWrbCloudInstanceInfoLocation{
        .continent = f.text("continent"),
        .continentCode = f.text("continentCode"),
        .country = f.text("country"),
        .countryCode = f.text("countryCode"),
        .region = f.text("region"),
        .regionName = f.text("regionName"),
        .city = f.optionalText("city"),
        .lat = f.number("lat"),
        .lon = f.number("lon"),
    };
}

APIGetWrbCloudInstanceInfoData APIGetWrbCloudInstanceInfoData::fromJson(const QJsonObject& json) {
    const Fields f(json, "APIGetWrbCloudInstanceInfoData");
    // Presence of all nine keys is checked first; a key present with null passes this check and
    // then fails its typed read below.
    f.requireKeys({"location", "canBeUsed", "websocketDomain", "websocketHost", "websocketPort",
                   "websocketPath", "uid", "token", "userPermissions"});
    APIGetWrbCloudInstanceInfoData out{
        .location = APIGetWrbCloudInstanceInfoLocation::fromJson(f.object("location")),
        .canBeUsed = f.boolean("canBeUsed"),
        .websocketDomain = f.text("websocketDomain"),
        .websocketHost = f.text("websocketHost"),
        .websocketPort = f.integer("websocketPort"),
        .websocketPath = f.text("websocketPath"),
        .uid = f.text("uid"),
        .token = f.text("token"),
        .userPermissions = {},
    };
    // One entry for each list item, in the same order, with none for a null or unknown permission;
    // the item count is kept.
    for (const QJsonValue& item : f.list("userPermissions")) {
        out.userPermissions.push_back(decodeUserPermission(item));
    }
    return out;
}

APIGetWrbCloudInstanceInfo APIGetWrbCloudInstanceInfo::fromJson(const QJsonObject& json) {
    const Fields f(json, "APIGetWrbCloudInstanceInfo");
    return APIGetWrbCloudInstanceInfo{
        .metadata = APIMetadata::fromJson(f.object("$metadata")),
        .data = APIGetWrbCloudInstanceInfoData::fromJson(f.object("data")),
        .errors = f.objects<APIError>("errors"),
    };
}

// A password is added only when one is set; without one the form has no fields.
FormFields APIPutDevice::toJson() const {
    FormFields out;
    if (password) {
        out.emplace_back("password", *password);
    }
    return out;
}

}  // namespace qr

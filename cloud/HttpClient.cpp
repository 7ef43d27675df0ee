/*
 * Builds outgoing requests and makes JSON reply bodies fit for logs. get and post both end in the
 * virtual send; post goes through formRequest, which encodes the form fields as the body and adds
 * the form content type only when the caller set none. redactedBody parses a body and walks it
 * with redactValue. redactValue asks fieldOf how each key's value may appear and passes shown
 * strings through maskCredentials. The result is then serialised again and cut to a byte limit.
 */
#include "cloud/HttpClient.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>

#include "cloud/CloudRequests.hpp"

namespace qr {
namespace {

// The sizes are compared first, so std::equal never reads past b. Each byte goes through unsigned
// char because std::tolower on a negative char is undefined. Only ASCII letters fold, so
// "Content-Type" matches "content-type".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The fields of the services' error replies that say what went wrong and
// never carry a credential. A "code" is shown only as a number: as text it may
// be an authorization code.
enum class Field { hidden, shown, number };

Field fieldOf(const QString& key) {
    for (const char* name : {"error", "error_description", "message", "msg", "status", "statusCode",
                             "title", "type"}) {
        if (key == QLatin1String(name)) {
            return Field::shown;
        }
    }
    // The match is exact and case-sensitive: "Message" or "Code" falls to hidden.
    return key == QLatin1String("code") ? Field::number : Field::hidden;
}

// Even a harmless field loses bearer values and long opaque runs.
QString maskCredentials(QString text) {
    static const QRegularExpression bearer(QStringLiteral("(?i)(bearer\\s+)[^\\s\"',;]+"));
    static const QRegularExpression opaqueRun(QStringLiteral("[A-Za-z0-9\\-_.~+/=]{32,}"));
    // The backreference keeps the word and its spacing, so "Bearer abc.def" becomes "Bearer ***".
    // The bearer pass runs first because a token may be shorter than the 32 characters the second
    // pattern needs.
    text.replace(bearer, QStringLiteral("\\1***"));
    text.replace(opaqueRun, QStringLiteral("***"));
    return text;
}

// Objects and arrays keep their shape; in an object every key decides for its
// own value, array items follow the key that holds the array.
QJsonValue redactValue(const QJsonValue& value, Field field) {
    switch (value.type()) {
        case QJsonValue::Object: {
            QJsonObject out;
            const QJsonObject in = value.toObject();
            for (auto it = in.begin(); it != in.end(); ++it) {
                // The field passed in is ignored for objects; each key's own class applies. So in
                // {"error": {"token": "x"}} the "error" key is kept and "x" becomes "***".
                out.insert(it.key(), redactValue(it.value(), fieldOf(it.key())));
            }
            return out;
        }
        case QJsonValue::Array: {
            QJsonArray out;
            for (const QJsonValue& item : value.toArray()) {
                // Items take the holding key's class, so ["a","b"] under "message" is shown and
                // masked, while under "data" it becomes ["***","***"]. Objects among the items
                // still decide per key.
                out.append(redactValue(item, field));
            }
            return out;
        }
        case QJsonValue::Null:
            return value;  // holds nothing to hide
        case QJsonValue::String:
            if (field == Field::shown) {
                return maskCredentials(value.toString());
            }
            break;
        case QJsonValue::Double:
        case QJsonValue::Bool:
            // A number survives under "code" but nothing else does: {"code": 401} stays, while
            // {"code": true} and {"code": "abc"} become "***".
            if (field == Field::shown || (field == Field::number && value.isDouble())) {
                return value;
            }
            break;
        default:
            break;
    }
    return QStringLiteral("***");
}

}  // namespace

void setHeader(HeaderList& headers, std::string_view name, std::string value) {
    // Removing before appending means a list holding both "accept" and "ACCEPT" ends with one
    // entry, placed at the back under the caller's spelling.
    std::erase_if(headers, [name](const auto& h) { return equalsIgnoringCase(h.first, name); });
    headers.emplace_back(std::string(name), std::move(value));
}

std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

void HttpClient::get(std::string address, HeaderList headers, ResponseHandler done) {
    send(HttpRequest{.method = "GET",
                     .address = std::move(address),
                     .headers = std::move(headers),
                     .body = std::nullopt},
         std::move(done));
}

void HttpClient::post(std::string address, HeaderList headers, std::optional<FormFields> body,
                      ResponseHandler done) {
    send(formRequest("POST", std::move(address), std::move(headers), std::move(body)),
         std::move(done));
}

HttpRequest HttpClient::formRequest(std::string method, std::string address, HeaderList headers,
                                    std::optional<FormFields> body) {
    HttpRequest request{.method = std::move(method),
                        .address = std::move(address),
                        .headers = std::move(headers),
                        .body = std::nullopt};
    if (body) {
        // A Content-Type the caller supplied, in any case, is left as it is.
        if (!findHeader(request.headers, "Content-Type")) {
            request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        }
        request.body = encodeForm(*body);
    }
    return request;
}

std::string redactedBody(std::string_view body, std::size_t limit) {
    if (body.empty()) {
        return {};
    }
    const QByteArray bytes(body.data(), static_cast<qsizetype>(body.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Anything QJsonDocument cannot hold as an object or array reports only its size, e.g. "[7
    // bytes, not a JSON object or array]".
    if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray())) {
        // Forms, pages and plain text have no fields to choose from.
        return "[" + std::to_string(body.size()) + " bytes, not a JSON object or array]";
    }
    // The root starts as hidden, so a top-level array of plain values is masked entirely, while
    // the keys of a root object each choose for themselves.
    const QJsonValue cleaned = redactValue(
        doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), Field::hidden);
    const QJsonDocument out =
        cleaned.isObject() ? QJsonDocument(cleaned.toObject()) : QJsonDocument(cleaned.toArray());
    std::string text = out.toJson(QJsonDocument::Compact).toStdString();
    if (text.size() > limit) {
        std::size_t cut = limit;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        text.resize(cut);
        text.append("...");
    }
    return text;
}

}  // namespace qr

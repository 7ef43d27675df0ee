#include "cloud/HttpClient.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>

#include "cloud/CloudRequests.hpp"
#include "cloud/CloudSettings.hpp"

namespace qr {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const char* tooLargeProperty = "qrResponseTooLarge";

std::string describe(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::OperationCanceledError) {
        // We abort only oversized replies (flagged apart), so this is the
        // transfer time-out.
        return "No response within the transfer time-out";
    }
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return std::string("Request failed: ") + (key ? key : "unknown network error");
}

HttpResult readReply(QNetworkReply& reply) {
    HttpResult result;
    if (reply.property(tooLargeProperty).toBool()) {
        result.error = std::make_exception_ptr(
            ClientException("The response is larger than " +
                            std::to_string(NetworkHttpClient::maxResponseBytes) + " bytes"));
        return result;
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.error = std::make_exception_ptr(ClientException(describe(reply.error())));
        return result;
    }
    HttpResponse response;
    response.status = status.toInt();
    response.reasonPhrase =
        reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    response.body = reply.readAll().toStdString();
    result.response = std::move(response);
    return result;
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
    return key == QLatin1String("code") ? Field::number : Field::hidden;
}

// Even a harmless field loses bearer values and long opaque runs.
QString maskCredentials(QString text) {
    static const QRegularExpression bearer(QStringLiteral("(?i)(bearer\\s+)[^\\s\"',;]+"));
    static const QRegularExpression opaqueRun(QStringLiteral("[A-Za-z0-9\\-_.~+/=]{32,}"));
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
                out.insert(it.key(), redactValue(it.value(), fieldOf(it.key())));
            }
            return out;
        }
        case QJsonValue::Array: {
            QJsonArray out;
            for (const QJsonValue& item : value.toArray()) {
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
        if (!findHeader(request.headers, "Content-Type")) {
            request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        }
        request.body = encodeForm(*body);
    }
    return request;
}

NetworkHttpClient::NetworkHttpClient(int transferTimeoutMillis)
    : transferTimeoutMillis_(transferTimeoutMillis),
      manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

NetworkHttpClient::~NetworkHttpClient() = default;

void NetworkHttpClient::send(HttpRequest request, ResponseHandler done) {
    QNetworkAccessManager* manager = manager_.get();
    const QUrl url =
        QUrl::fromEncoded(QByteArray::fromStdString(request.address), QUrl::StrictMode);
    if (!isAllowedServiceAddress(url)) {
        const std::string why = url.isValid() && !url.host().isEmpty()
                                    ? "Refused a request to " + url.scheme().toStdString() + "://" +
                                          url.host().toStdString() +
                                          ": only https leaves this machine"
                                    : std::string("Refused a request to an invalid address");
        HttpResult result{.response = std::nullopt,
                          .error = std::make_exception_ptr(ClientException(why))};
        QTimer::singleShot(0, manager, [done = std::move(done), result] { done(result); });
        return;
    }

    QNetworkRequest qrequest(url);
    qrequest.setTransferTimeout(transferTimeoutMillis_);
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : request.headers) {
        qrequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    const QByteArray verb = QByteArray::fromStdString(request.method);
    QNetworkReply* reply =
        request.body
            ? manager->sendCustomRequest(qrequest, verb, QByteArray::fromStdString(*request.body))
            : manager->sendCustomRequest(qrequest, verb);

    QObject::connect(
        reply, &QNetworkReply::downloadProgress, manager, [reply](qint64 received, qint64) {
            if (received > maxResponseBytes && !reply->property(tooLargeProperty).toBool()) {
                reply->setProperty(tooLargeProperty, true);
                reply->abort();
            }
        });
    QObject::connect(reply, &QNetworkReply::finished, manager,
                     [reply, manager, done = std::move(done)]() mutable {
                         HttpResult result = readReply(*reply);
                         reply->disconnect(manager);
                         reply->deleteLater();
                         // Handlers run from a fresh turn of the event loop, so they may
                         // drop this client without pulling the reply out from under Qt.
                         QTimer::singleShot(0, manager,
                                            [done = std::move(done), result] { done(result); });
                     });
}

std::string redactedBody(std::string_view body, std::size_t limit) {
    if (body.empty()) {
        return {};
    }
    const QByteArray bytes(body.data(), static_cast<qsizetype>(body.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray())) {
        // Forms, pages and plain text have no fields to choose from.
        return "[" + std::to_string(body.size()) + " bytes, not a JSON object or array]";
    }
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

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

bool isSecretKey(const QString& key) {
    const QString k = key.toLower();
    for (const char* fragment : {"token", "password", "secret", "authorization", "verifier",
                                 "cookie", "session", "jwt", "apikey", "api_key"}) {
        if (k.contains(QLatin1String(fragment))) {
            return true;
        }
    }
    for (const char* exact : {"at", "rt", "_id", "key", "signature"}) {
        if (k == QLatin1String(exact)) {
            return true;
        }
    }
    return false;
}

const QRegularExpression& opaqueRun() {
    static const QRegularExpression re(QStringLiteral("[A-Za-z0-9\\-_.~+/=]{32,}"));
    return re;
}

bool looksOpaque(const QString& text) {
    return text.startsWith(QLatin1String("eyJ")) || opaqueRun().match(text).hasMatch();
}

QJsonValue redactValue(const QJsonValue& value, bool secretKey) {
    const QJsonValue hidden(QStringLiteral("***"));
    switch (value.type()) {
        case QJsonValue::Object: {
            QJsonObject out;
            const QJsonObject in = value.toObject();
            for (auto it = in.begin(); it != in.end(); ++it) {
                out.insert(it.key(), redactValue(it.value(), isSecretKey(it.key())));
            }
            return out;
        }
        case QJsonValue::Array: {
            QJsonArray out;
            for (const QJsonValue& item : value.toArray()) {
                out.append(redactValue(item, secretKey));
            }
            return out;
        }
        case QJsonValue::String:
            return secretKey || looksOpaque(value.toString()) ? hidden : value;
        case QJsonValue::Double:
        case QJsonValue::Bool:
            return secretKey ? hidden : value;
        default:
            return value;
    }
}

QString redactText(QString text) {
    static const QRegularExpression bearer(QStringLiteral("(?i)(bearer\\s+)[^\\s\"',;]+"));
    static const QRegularExpression pair(QStringLiteral(
        "(?i)((?:token|password|secret|verifier|authorization)[a-z_]*[\"']?\\s*[:=]\\s*[\"']?)"
        "[^\"'&\\s,;}]+"));
    text.replace(bearer, QStringLiteral("\\1***"));
    text.replace(pair, QStringLiteral("\\1***"));
    text.replace(opaqueRun(), QStringLiteral("***"));
    return text;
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

void HttpClient::put(std::string address, HeaderList headers, std::optional<FormFields> body,
                     ResponseHandler done) {
    send(formRequest("PUT", std::move(address), std::move(headers), std::move(body)),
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
    const QByteArray bytes(body.data(), static_cast<qsizetype>(body.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    QString text;
    if (error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray())) {
        const QJsonValue cleaned =
            redactValue(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), false);
        const QJsonDocument out = cleaned.isObject() ? QJsonDocument(cleaned.toObject())
                                                     : QJsonDocument(cleaned.toArray());
        text = redactText(QString::fromUtf8(out.toJson(QJsonDocument::Compact)));
    } else {
        text = redactText(QString::fromUtf8(bytes));
    }
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = QLatin1Char(' ');
        }
    }
    std::string out = text.toStdString();
    if (out.size() > limit) {
        std::size_t cut = limit;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out.resize(cut);
        out.append("...");
    }
    return out;
}

}  // namespace qr

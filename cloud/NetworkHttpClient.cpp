/*
 * Implements send on a QNetworkAccessManager that the client owns. Each request is first checked
 * against isAllowedServiceAddress, and a refusal is delivered through a zero-delay timer. An
 * accepted request gets the transfer time-out, same-origin redirects and a size watchdog on
 * download progress. Its finished handler turns the reply into an HttpResult via readReply and
 * passes it on in a later event-loop turn. The manager is the context of every connection and
 * timer, so destroying the client cancels handlers still pending.
 */
#include "cloud/NetworkHttpClient.hpp"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "cloud/CloudSettings.hpp"

namespace qr {
namespace {

// This dynamic property is set on a reply by the size watchdog. readReply checks it before
// anything else, because the abort it triggers would otherwise look like a plain cancellation.
const char* tooLargeProperty = "qrResponseTooLarge";

std::string describe(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::OperationCanceledError) {
        // We abort only oversized replies (flagged apart), so this is the
        // transfer time-out.
        return "No response within the transfer time-out";
    }
    // The name comes from Qt's meta-enum, e.g. "Request failed: HostNotFoundError"; an
    // unregistered value gets the fallback text.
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
    // A missing status attribute means no HTTP reply arrived. Any status, 404 or 500 included,
    // becomes a response for the caller to judge.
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

}  // namespace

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
        // The message names only the scheme and host, never the path, query or headers.
        const std::string why = url.isValid() && !url.host().isEmpty()
                                    ? "Refused a request to " + url.scheme().toStdString() + "://" +
                                          url.host().toStdString() +
                                          ": only https leaves this machine"
                                    : std::string("Refused a request to an invalid address");
        HttpResult result{.response = std::nullopt,
                          .error = std::make_exception_ptr(ClientException(why))};
        // The result is posted rather than called, so the handler never runs before send returns.
        // With the manager as context, destroying the client cancels it.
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
            // The received count is cumulative. Once more than 8 MiB (8388608 bytes) has arrived,
            // the reply is flagged and aborted; the flag keeps later progress signals from
            // aborting it again.
            if (received > maxResponseBytes && !reply->property(tooLargeProperty).toBool()) {
                reply->setProperty(tooLargeProperty, true);
                reply->abort();
            }
        });
    QObject::connect(reply, &QNetworkReply::finished, manager,
                     [reply, manager, done = std::move(done)]() mutable {
                         HttpResult result = readReply(*reply);
                         // Disconnecting removes both lambdas bound to the manager, so no progress
                         // signal touches the reply once it is queued for deletion. deleteLater is
                         // needed because this runs inside the reply's own signal.
                         reply->disconnect(manager);
                         reply->deleteLater();
                         // Handlers run from a fresh turn of the event loop, so they may
                         // drop this client without pulling the reply out from under Qt.
                         QTimer::singleShot(0, manager,
                                            [done = std::move(done), result] { done(result); });
                     });
}

}  // namespace qr

#include "cloud/CloudHttpClient.hpp"

#include <utility>

namespace qr {

CloudHttpClient::CloudHttpClient(std::weak_ptr<HttpClient> inner) : inner_(std::move(inner)) {}

void CloudHttpClient::send(HttpRequest request, ResponseHandler done) {
    const std::shared_ptr<HttpClient> inner = inner_.lock();
    if (!inner) {
        // No event loop turn to wait for: the owner is gone, and with it the
        // loop that would run a posted handler.
        done(HttpResult{.response = std::nullopt,
                        .error = std::make_exception_ptr(
                            ClientException("HTTP request failed. Client is already closed."))});
        return;
    }
    inner->send(std::move(request), std::move(done));
}

}  // namespace qr

#include "cloud/CloudHttpClient.hpp"

#include <algorithm>

namespace qr {

CloudHttpClient::CloudHttpClient(std::weak_ptr<HttpClient> inner, const CloudSettings& settings)
    : inner_(std::move(inner)),
      refreshAddress_(serviceAddress(settings.identityServiceAddress, "oauth2/token/refresh")),
      redirectUri_(settings.redirectUri) {}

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

void CloudHttpClient::post(std::string address, HeaderList headers, std::optional<FormFields> body,
                           ResponseHandler done) {
    if (body) {
        auto grantType = std::find_if(body->begin(), body->end(), [](const auto& field) {
            return field.first == "grant_type";
        });
        if (grantType != body->end() && grantType->second == "refresh_token") {
            grantType->second = "authorization_code";
            body->emplace_back("redirect_uri", redirectUri_);
            address = refreshAddress_;
        }
    }
    HttpClient::post(std::move(address), std::move(headers), std::move(body), std::move(done));
}

}  // namespace qr

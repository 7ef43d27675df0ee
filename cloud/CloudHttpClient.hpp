#pragma once

#include <memory>
#include <string>

#include "cloud/CloudSettings.hpp"
#include "cloud/HttpClient.hpp"

namespace qr {

// The transport under the OAuth2 client: forwards every request to the
// platform's client, except the OAuth2 client's token refresh, which the
// identity service takes at its own address and in its own form.
//
// It holds the platform's client weakly: the agent owns that one, and once it
// is gone every request fails with ClientException.
class CloudHttpClient : public HttpClient {
public:
    CloudHttpClient(std::weak_ptr<HttpClient> inner, const CloudSettings& settings);

    void send(HttpRequest request, ResponseHandler done) override;

    // A form whose "grant_type" is "refresh_token" goes to the identity
    // service's "oauth2/token/refresh" instead, with "grant_type" changed in
    // place to "authorization_code" and "redirect_uri" added at the end. Every
    // other post goes out unchanged.
    void post(std::string address, HeaderList headers, std::optional<FormFields> body,
              ResponseHandler done) override;

private:
    std::weak_ptr<HttpClient> inner_;
    std::string refreshAddress_;
    std::string redirectUri_;
};

}  // namespace qr

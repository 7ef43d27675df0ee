#pragma once

#include <memory>

#include "cloud/HttpClient.hpp"

namespace qr {

// The transport under the OAuth2 client: forwards every request to the
// platform's client.
//
// It holds the platform's client weakly: the agent owns that one, and once it
// is gone every request fails with ClientException.
class CloudHttpClient : public HttpClient {
public:
    explicit CloudHttpClient(std::weak_ptr<HttpClient> inner);

    void send(HttpRequest request, ResponseHandler done) override;

private:
    std::weak_ptr<HttpClient> inner_;
};

}  // namespace qr

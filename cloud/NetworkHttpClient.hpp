#pragma once

#include <cstdint>
#include <memory>

#include "cloud/HttpClient.hpp"

class QNetworkAccessManager;

namespace qr {

// The platform's client, over QNetworkAccessManager. Besides the transfer:
// requests to addresses that isAllowedServiceAddress refuses stay here;
// redirects are followed only within the same origin, so a bearer
// token never travels to another host; a transfer that stalls for the time-out
// and a body beyond maxResponseBytes count as no response.
class NetworkHttpClient : public HttpClient {
public:
    static constexpr std::int64_t maxResponseBytes = 8 * 1024 * 1024;

    explicit NetworkHttpClient(int transferTimeoutMillis);
    ~NetworkHttpClient() override;
    NetworkHttpClient(const NetworkHttpClient&) = delete;
    NetworkHttpClient& operator=(const NetworkHttpClient&) = delete;

    // Destroying the client drops the handlers of requests under way.
    void send(HttpRequest request, ResponseHandler done) override;

private:
    int transferTimeoutMillis_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace qr

#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloud/CloudRecords.hpp"
#include "device/log/Log.hpp"

namespace qr {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Replaces every header of that name (compared without case) by one with the value.
void setHeader(HeaderList& headers, std::string_view name, std::string value);
std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name);

struct HttpRequest {
    std::string method;
    std::string address;  // percent-encoded
    HeaderList headers;
    std::optional<std::string> body;
};

struct HttpResponse {
    int status = 0;
    std::string reasonPhrase;
    HeaderList headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const {
        return findHeader(headers, name);
    }
    std::optional<std::string> contentType() const { return header("Content-Type"); }
};

// No response came: refused, unreachable, timed out, too large, or a request
// the client would not send. Its text never holds the request's address or
// headers.
class ClientException : public Error {
public:
    explicit ClientException(std::string message) : Error("ClientException", std::move(message)) {}
};

// Either a response (of any status) or the error that prevented one.
struct HttpResult {
    std::optional<HttpResponse> response;
    std::exception_ptr error;
};

using ResponseHandler = std::function<void(HttpResult result)>;

// An asynchronous HTTP client on the calling thread's event loop. Handlers run
// once, from the event loop, never before the call that started them returns.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual void send(HttpRequest request, ResponseHandler done) = 0;

    void get(std::string address, HeaderList headers, ResponseHandler done);
    // A body of form fields goes out as "application/x-www-form-urlencoded".
    void post(std::string address, HeaderList headers, std::optional<FormFields> body,
              ResponseHandler done);

    // A request whose form body (when given) is encoded, with its content type.
    static HttpRequest formRequest(std::string method, std::string address, HeaderList headers,
                                   std::optional<FormFields> body);
};

// A response body made fit for a log line: of a JSON object or array only
// the values of a few harmless fields (error, message, status and the like,
// a code only as a number), every other value "***"; of any other body only
// its length. Cut after `limit` bytes.
std::string redactedBody(std::string_view body, std::size_t limit = 512);

}  // namespace qr

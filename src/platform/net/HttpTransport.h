// What an HTTP request is, what comes back, and the transport that carries it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
};

inline constexpr double kHttpConnectTimeout = 15.0;
inline constexpr double kHttpDefaultTimeout = 60.0;
inline constexpr int kHttpMaxRedirects = 5;

struct HttpRequestInfo {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;          // POST body as sent
    double timeoutSeconds = 0; // total; 0 means the client's default
    double connectTimeoutSeconds = kHttpConnectTimeout;
    std::string downloadPath; // non-empty: the body goes to this file instead
};

struct HttpResponse {
    long status = 0;
    std::string body;                // empty for a download to a file
    std::vector<HttpHeader> headers; // of the final answer
    std::string error;               // empty means success
    bool ok() const { return error.empty(); }
};

// "HTTP/1.1 404 Not Found"; the standard reason when none is given.
std::string httpStatusError(long status, const std::string& reason = {});
const char* httpReasonPhrase(long status);

// Carries requests without blocking; poll() is called once per frame.
class HttpTransport {
  public:
    using Id = std::uint64_t;
    virtual ~HttpTransport() = default;
    virtual Id start(const HttpRequestInfo& info) = 0;
    virtual void cancel(Id id) = 0;
    virtual void poll() = 0;
    // The finished result of a transfer, once; nullopt while it runs.
    virtual std::optional<HttpResponse> take(Id id) = 0;
};

} // namespace plat

// Non-blocking HTTP requests, polled once per frame (the async phase). Callbacks run inside
// poll() on the main thread, never in the frame of the send.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/AssetDecoders.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/Url.h"
#include "platform/time/AsyncOp.h"

namespace plat {

class HttpClient;
struct HttpClientCore;
struct HttpPending;

// One request; routines can co_await it (it is an AsyncOp). Destroying it releases it, and
// aborts it when it is still in flight. The send's callback runs first; it may release the
// request only when no other completion callback was added.
class HttpRequest : public AsyncOp {
  public:
    ~HttpRequest() override;

    const HttpRequestInfo& info() const;
    const HttpResponse& response() const;
    long status() const { return response().status; }
    const std::string& error() const { return response().error; } // empty on success
    const std::string& text() const { return response().body; }
    // The decoded texture of a texture download (null otherwise or on failure).
    const AssetObject& texture() const;
    void abort();

  private:
    friend class HttpClient;
    explicit HttpRequest(std::shared_ptr<HttpPending> p) : p_(std::move(p)) {}
    void finish() { complete(); }
    std::shared_ptr<HttpPending> p_;
};

using HttpRequestPtr = std::unique_ptr<HttpRequest>;

class HttpClient {
  public:
    using Callback = std::function<void(const HttpRequest&)>;
    using Query = std::vector<std::pair<std::string, std::string>>;

    explicit HttpClient(std::shared_ptr<HttpTransport> transport);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpTransport& transport() const;
    // The total time-out of requests that give none (60 s unless changed).
    void setDefaultTimeout(double seconds);
    double defaultTimeout() const;

    // Every request: a URL that is not an absolute http(s) URL is refused with a warning and
    // null is returned (the callback is never called).
    HttpRequestPtr send(HttpRequestInfo info, Callback cb = {});

    HttpRequestPtr get(const std::string& url, Callback cb = {}, double timeoutSeconds = 0);
    // baseUrl + "?" + key=value pairs joined by "&", in order, inserted as they are.
    HttpRequestPtr get(const std::string& baseUrl, const Query& query, Callback cb = {},
                       double timeoutSeconds = 0);
    // Content type "application/x-www-form-urlencoded;charset=utf-8".
    HttpRequestPtr postForm(const std::string& url, const HttpForm& form, Callback cb = {},
                            double timeoutSeconds = 0);
    HttpRequestPtr postFormText(const std::string& url, const std::string& body, Callback cb = {},
                                double timeoutSeconds = 0);
    HttpRequestPtr postRaw(const std::string& url, std::string body, const std::string& contentType,
                           std::vector<HttpHeader> headers = {}, Callback cb = {}, double timeoutSeconds = 0);
    HttpRequestPtr download(const std::string& url, Callback cb = {}, double timeoutSeconds = 0);
    HttpRequestPtr downloadToFile(const std::string& url, const std::filesystem::path& file, Callback cb = {},
                                  double timeoutSeconds = 0);
    // Downloads and decodes with the Texture decoder; error "Texture decode failed" when the
    // bytes do not decode.
    HttpRequestPtr downloadTexture(const std::string& url, Callback cb = {}, double timeoutSeconds = 0);

    // Drives the transport and completes, in request order, every finished request that is due
    // (at the earliest at the second poll after its send).
    void poll();
    std::size_t inFlight() const;

  private:
    std::shared_ptr<HttpClientCore> core_;
};

} // namespace plat

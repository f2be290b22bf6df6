// The real transport: one libcurl multi handle, no threads, driven by poll().
#pragma once

#include <memory>

#include "platform/net/HttpTransport.h"

namespace plat {

class CurlTransport : public HttpTransport {
  public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    Id start(const HttpRequestInfo& info) override;
    void cancel(Id id) override;
    void poll() override;
    std::optional<HttpResponse> take(Id id) override;

    // Waits up to ms for network activity (tools and tests only; the engine never waits).
    void wait(int ms);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace plat

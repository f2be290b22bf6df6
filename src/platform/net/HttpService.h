// The engine's HTTP service: one client over the curl transport (or a test's transport),
// polled at the Async phase.
#pragma once

#include <memory>

#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"

namespace plat {

class HttpService : public Service {
  public:
    explicit HttpService(Engine& engine);
    ~HttpService() override;

    // The client; over the curl transport unless another was put in first.
    HttpClient& client();
    // Replaces the transport (tests put a FakeHttpTransport in); requests in flight are aborted.
    void useTransport(std::shared_ptr<HttpTransport> transport);

  private:
    Engine& engine_;
    std::unique_ptr<HttpClient> client_;
};

} // namespace plat

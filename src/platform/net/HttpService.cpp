/*
 * Polls one HttpClient from an Async phase hook, which the destructor removes because it captures
 * this; the client is created on first use.
 */
#include "platform/net/HttpService.h"

#include "platform/net/CurlTransport.h"

namespace plat {

HttpService::HttpService(Engine& engine) : engine_(engine) {
    engine_.addPhaseHook(
        Phase::Async,
        [this] {
            if (client_) client_->poll();
        },
        0, this);
}

HttpService::~HttpService() {
    engine_.removePhaseHooks(this);
}

HttpClient& HttpService::client() {
    if (!client_) client_ = std::make_unique<HttpClient>(std::make_shared<CurlTransport>());
    return *client_;
}

void HttpService::useTransport(std::shared_ptr<HttpTransport> transport) {
    // The new client starts with the standard default time-out, not one set on the old client.
    client_ = std::make_unique<HttpClient>(std::move(transport));
}

} // namespace plat

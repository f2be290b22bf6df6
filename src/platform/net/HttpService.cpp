#include "platform/net/HttpService.h"

#include "platform/net/CurlTransport.h"

namespace plat {

HttpService::HttpService(Engine& engine)
    : engine_(engine), client_(std::make_unique<HttpClient>(std::make_shared<CurlTransport>())) {
    engine_.addPhaseHook(
        Phase::Async, [this] { client_->poll(); }, 0, this);
}

HttpService::~HttpService() {
    engine_.removePhaseHooks(this);
}

void HttpService::useTransport(std::shared_ptr<HttpTransport> transport) {
    client_ = std::make_unique<HttpClient>(std::move(transport));
}

} // namespace plat

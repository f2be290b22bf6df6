/*
 * Sends requests through a transport and completes them from poll(). The get, post and download
 * calls fill in an HttpRequestInfo and end in send(), which starts the transfer and puts a shared
 * HttpPending on the core's list. poll() takes finished results, decodes textures and then runs
 * the callbacks through the owning HttpRequest. Callbacks may send, abort or destroy requests, or
 * destroy the client, so poll() works on its own references to the core and the list.
 */
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <exception>

#include "platform/sys/Log.h"

namespace plat {

// State shared by the caller's HttpRequest, the core's list and a running poll(). The link to the
// core is weak, so a request kept after its client does not keep the transport alive. owner is a
// plain pointer that the request's destructor clears.
struct HttpPending {
    std::weak_ptr<HttpClientCore> core;
    HttpRequestInfo info;
    HttpTransport::Id id = 0;
    std::uint64_t stamp = 0;
    bool texture = false;
    bool done = false;
    bool aborted = false;
    HttpResponse response;
    AssetObject decoded;
    HttpRequest* owner = nullptr;
};

// Held apart from HttpClient so that poll() can keep it alive when a callback destroys the client.
struct HttpClientCore {
    std::shared_ptr<HttpTransport> transport;
    std::vector<std::shared_ptr<HttpPending>> pending; // request order
    std::uint64_t polls = 0;
    double defaultTimeout = kHttpDefaultTimeout;
};

namespace {
const HttpResponse& emptyResponse() {
    static const HttpResponse r;
    return r;
}

void release(HttpPending& p) {
    // A finished request has already left the transport and the list, so a request destroyed in
    // its own callback stops here.
    if (p.done || p.aborted) return;
    p.aborted = true;
    if (auto core = p.core.lock()) {
        core->transport->cancel(p.id);
        auto& v = core->pending;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& q) { return q.get() == &p; }), v.end());
    }
}
} // namespace

HttpRequest::~HttpRequest() {
    if (p_) {
        // A poll() in progress may still hold this HttpPending in its snapshot, so the pointer to
        // the dying request must go.
        p_->owner = nullptr;
        release(*p_);
    }
}

const HttpRequestInfo& HttpRequest::info() const {
    return p_->info;
}
const HttpResponse& HttpRequest::response() const {
    // Before completion, and after an abort, this has status 0 and an empty error, so ok() is true
    // even though no answer has arrived.
    return p_->done ? p_->response : emptyResponse();
}
const AssetObject& HttpRequest::texture() const {
    return p_->decoded;
}
void HttpRequest::abort() {
    // An aborted request is skipped by poll(), which therefore does not run its completion
    // callbacks.
    release(*p_);
}

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport) : core_(std::make_shared<HttpClientCore>()) {
    core_->transport = std::move(transport);
}

HttpClient::~HttpClient() {
    // Requests may outlive the client. The aborted mark turns their later release() into a no-op
    // and makes a poll() that is still looping skip them.
    for (auto& p : core_->pending) {
        core_->transport->cancel(p->id);
        p->aborted = true;
    }
    core_->pending.clear();
}

HttpTransport& HttpClient::transport() const {
    return *core_->transport;
}
void HttpClient::setDefaultTimeout(double seconds) {
    core_->defaultTimeout = seconds;
}
double HttpClient::defaultTimeout() const {
    return core_->defaultTimeout;
}
std::size_t HttpClient::inFlight() const {
    return core_->pending.size();
}

HttpRequestPtr HttpClient::send(HttpRequestInfo info, Callback cb) {
    auto url = Url::parseAbsolute(info.url);
    if (!url) {
        Log::warn("HttpClient: not an absolute http(s) URL: " + info.url);
        return nullptr;
    }
    info.url = url->text;
    // Negative values also select the default. The value is fixed here, so a later
    // setDefaultTimeout() leaves this request alone.
    if (info.timeoutSeconds <= 0) info.timeoutSeconds = core_->defaultTimeout;
    auto p = std::make_shared<HttpPending>();
    p->core = core_;
    p->info = std::move(info);
    // Taken from the poll count for the two-poll rule in poll(), which also covers a send made
    // inside a callback.
    p->stamp = core_->polls;
    p->id = core_->transport->start(p->info);
    core_->pending.push_back(p);
    HttpRequestPtr req(new HttpRequest(p));
    p->owner = req.get();
    if (cb) req->onCompleted([cb = std::move(cb)](AsyncOp& op) { cb(static_cast<HttpRequest&>(op)); });
    return req;
}

HttpRequestPtr HttpClient::get(const std::string& url, Callback cb, double timeoutSeconds) {
    HttpRequestInfo s;
    s.url = url;
    s.timeoutSeconds = timeoutSeconds;
    return send(std::move(s), std::move(cb));
}

HttpRequestPtr HttpClient::get(const std::string& baseUrl, const Query& query, Callback cb,
                               double timeoutSeconds) {
    std::string url = baseUrl;
    for (std::size_t i = 0; i < query.size(); ++i) {
        // Two pairs a=1 and b=2 append "?a=1&b=2"; an empty query leaves the base URL as it is.
        url += i == 0 ? '?' : '&';
        url += query[i].first;
        url += '=';
        url += query[i].second;
    }
    return get(url, std::move(cb), timeoutSeconds);
}

HttpRequestPtr HttpClient::postForm(const std::string& url, const HttpForm& form, Callback cb,
                                    double timeoutSeconds) {
    return postFormText(url, form.encode(), std::move(cb), timeoutSeconds);
}

HttpRequestPtr HttpClient::postFormText(const std::string& url, const std::string& body, Callback cb,
                                        double timeoutSeconds) {
    HttpRequestInfo s;
    s.method = HttpMethod::Post;
    s.url = url;
    s.body = body;
    s.headers.push_back({"content-type", "application/x-www-form-urlencoded;charset=utf-8"});
    s.timeoutSeconds = timeoutSeconds;
    return send(std::move(s), std::move(cb));
}

HttpRequestPtr HttpClient::postRaw(const std::string& url, std::string body, const std::string& contentType,
                                   std::vector<HttpHeader> headers, Callback cb, double timeoutSeconds) {
    HttpRequestInfo s;
    s.method = HttpMethod::Post;
    s.url = url;
    s.body = std::move(body);
    s.headers.push_back({"Content-Type", contentType});
    for (auto& h : headers)
        s.headers.push_back(std::move(h));
    s.timeoutSeconds = timeoutSeconds;
    return send(std::move(s), std::move(cb));
}

HttpRequestPtr HttpClient::download(const std::string& url, Callback cb, double timeoutSeconds) {
    return get(url, std::move(cb), timeoutSeconds);
}

HttpRequestPtr HttpClient::downloadToFile(const std::string& url, const std::filesystem::path& file,
                                          Callback cb, double timeoutSeconds) {
    HttpRequestInfo s;
    s.url = url;
    // With a path set, the transport writes the body to the file and response().body stays empty.
    s.downloadPath = file.string();
    s.timeoutSeconds = timeoutSeconds;
    return send(std::move(s), std::move(cb));
}

HttpRequestPtr HttpClient::downloadTexture(const std::string& url, Callback cb, double timeoutSeconds) {
    auto req = get(url, std::move(cb), timeoutSeconds);
    // Setting the flag after the send is early enough, because only poll() reads it. req is null
    // when the URL was refused.
    if (req) req->p_->texture = true;
    return req;
}

void HttpClient::poll() {
    auto core = core_; // a callback may destroy the client
    ++core->polls;
    core->transport->poll();
    // Callbacks change the pending list, so the loop runs over a copy; requests they send are not
    // in it and wait for a later poll.
    auto snapshot = core->pending;
    for (const auto& p : snapshot) {
        if (p->aborted || p->done) continue;
        // A request sent when the count is 5 is skipped at poll 6 (6 - 5 = 1) and first asked for
        // at poll 7.
        if (core->polls - p->stamp < 2) continue;
        auto r = core->transport->take(p->id);
        if (!r) continue;
        // Marked done and taken off the list before the callback runs, so that inFlight() no
        // longer counts it and destroying the request or client there does not cancel it.
        p->done = true;
        p->response = std::move(*r);
        auto& v = core->pending;
        v.erase(std::remove(v.begin(), v.end(), p), v.end());
        if (p->texture && p->response.ok()) {
            Bytes bytes(p->response.body.begin(), p->response.body.end());
            if (AssetDecoders::has(AssetKind::Texture))
                p->decoded = AssetDecoders::decode(AssetKind::Texture, bytes, p->info.url);
            // Also reached when no texture decoder is registered. The status and body stay as
            // received.
            if (!p->decoded) p->response.error = "Texture decode failed";
        }
        // The callbacks run inside AsyncOp::complete, each contained.
        if (p->owner) p->owner->finish();
    }
}

} // namespace plat

/*
 * Answers HTTP requests from canned routes, without a network. start() records the request, picks
 * the route and builds the whole response at once; poll() only counts down the delays, and take()
 * hands over a ready response and forgets its transfer. The id that start() returns links these
 * calls.
 */
#include "platform/net/FakeHttpTransport.h"

#include <fstream>

#include "platform/sys/Log.h"

namespace plat {

namespace {
bool matches(const std::string& pattern, const std::string& url) {
    if (!pattern.empty() && pattern.back() == '*')
        return url.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    if (pattern == url) return true;
    // A route without a query answers the same path with any query.
    if (pattern.find('?') == std::string::npos) {
        auto q = url.find('?');
        // For "/a?x=1" the first two characters are compared with the route, so "/a" matches and
        // "/ab?x=1" does not.
        return q != std::string::npos && url.compare(0, q, pattern) == 0;
    }
    return false;
}
} // namespace

void FakeHttpTransport::route(HttpMethod method, std::string url, FakeHttpAnswer answer) {
    routes_.push_back(Route{method, std::move(url), std::move(answer)});
}

// The id counter and the unmatched handler stay, so an id from before the clear cannot name a
// later transfer.
void FakeHttpTransport::clear() {
    routes_.clear();
    requests_.clear();
    transfers_.clear();
    unmatchedCount_ = 0;
}

HttpTransport::Id FakeHttpTransport::start(const HttpRequestInfo& info) {
    requests_.push_back(info);
    Id id = next_++;
    Transfer t;
    const Route* hit = nullptr;
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
        if (it->method == info.method && matches(it->url, info.url)) {
            hit = &*it;
            break;
        }
    if (!hit) {
        ++unmatchedCount_;
        if (unmatched_)
            unmatched_(info);
        else
            Log::error("FakeHttpTransport: no route for " +
                       std::string(info.method == HttpMethod::Get ? "GET " : "POST ") + info.url);
        t.response.status = 404;
        t.response.error = httpStatusError(404);
    } else {
        t.framesLeft = hit->answer.delayFrames;
        // A route with an error text reports status 0, whatever its status field holds.
        t.response.status = hit->answer.error.empty() ? hit->answer.status : 0;
        t.response.body = hit->answer.body;
        if (!hit->answer.error.empty()) {
            t.response.body.clear();
            t.response.error = hit->answer.error;
        } else if (hit->answer.status < 200 || hit->answer.status > 299) {
            t.response.error = httpStatusError(hit->answer.status);
        }
    }
    t.downloadPath = info.downloadPath;
    transfers_.emplace(id, std::move(t));
    return id;
}

void FakeHttpTransport::cancel(Id id) {
    transfers_.erase(id);
}

void FakeHttpTransport::poll() {
    // HttpClient first asks for a result at its second poll, so delays of 0, 1 and 2 all end there
    // and 3 ends one poll later.
    for (auto& [id, t] : transfers_)
        if (t.framesLeft > 0) --t.framesLeft;
}

std::optional<HttpResponse> FakeHttpTransport::take(Id id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end() || it->second.framesLeft > 0) return std::nullopt;
    HttpResponse r = std::move(it->second.response);
    std::string path = std::move(it->second.downloadPath);
    transfers_.erase(it);
    // A response with an error keeps its body and leaves the file untouched.
    if (!path.empty() && r.ok()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
        if (!out) r.error = "Failed writing received data to disk/application";
        r.body.clear();
    }
    return r;
}

} // namespace plat

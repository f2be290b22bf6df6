// A transport for tests: canned answers by URL, every request recorded.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/net/HttpTransport.h"

namespace plat {

struct FakeHttpAnswer {
    FakeHttpAnswer(long status_ = 200, std::string body_ = {}, int delayFrames_ = 0)
        : status(status_), body(std::move(body_)), delayFrames(delayFrames_) {}
    // A transport failure with its text instead of an answer.
    static FakeHttpAnswer failure(std::string error, int delayFrames = 0) {
        FakeHttpAnswer a(0, {}, delayFrames);
        a.error = std::move(error);
        return a;
    }

    long status = 200;
    std::string body;
    int delayFrames = 0; // transport polls before the answer is ready
    std::string error;   // a transport failure instead of an answer ("Request timeout")
};

class FakeHttpTransport : public HttpTransport {
  public:
    using UnmatchedHandler = std::function<void(const HttpRequestInfo&)>;

    // url is matched exactly (without a query when the route has none); a route ending in "*"
    // matches every URL with that prefix. Later routes win.
    void route(HttpMethod method, std::string url, FakeHttpAnswer answer);
    void routeGet(std::string url, FakeHttpAnswer answer) {
        route(HttpMethod::Get, std::move(url), std::move(answer));
    }
    void routePost(std::string url, FakeHttpAnswer answer) {
        route(HttpMethod::Post, std::move(url), std::move(answer));
    }

    // Called for a request without a route (test fixtures fail the test there); the request
    // then ends as a 404. The default logs an error.
    void setUnmatchedHandler(UnmatchedHandler handler) { unmatched_ = std::move(handler); }

    const std::vector<HttpRequestInfo>& requests() const { return requests_; }
    std::size_t unmatchedCount() const { return unmatchedCount_; }
    void clear();

    Id start(const HttpRequestInfo& info) override;
    void cancel(Id id) override;
    void poll() override;
    std::optional<HttpResponse> take(Id id) override;

  private:
    struct Route {
        HttpMethod method;
        std::string url;
        FakeHttpAnswer answer;
    };
    struct Transfer {
        int framesLeft = 0;
        HttpResponse response;
        std::string downloadPath;
    };
    std::vector<Route> routes_;
    std::vector<HttpRequestInfo> requests_;
    std::map<Id, Transfer> transfers_;
    UnmatchedHandler unmatched_;
    std::size_t unmatchedCount_ = 0;
    Id next_ = 1;
};

} // namespace plat

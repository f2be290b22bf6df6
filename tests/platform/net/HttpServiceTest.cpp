/*
 * Checks when a finished HTTP request reaches its caller, through a callback and through a routine
 * that awaits it. Each test sets a fake reply on `http`, starts the request through client() and
 * steps the engine by hand, so the frame of arrival is known.
 */
#include <gtest/gtest.h>

#include "platform/net/FakeHttpTransport.h"
#include "platform/net/HttpService.h"
#include "support/EngineFixture.h"

namespace plat::test {
namespace {

// The engine fixture routes the engine's HTTP to its fake transport `http`.
class HttpServiceTest : public nwtest::EngineFixture {
  protected:
    HttpClient& client() { return engine().service<HttpService>().client(); }
};

TEST_F(HttpServiceTest, RequestsCompleteAtTheAsyncPhaseOfTheNextFrame) {
    http->routeGet("https://res.test/notice/policy/pelvarinpolicy.json", {200, "{\"policyText\":\"p\"}"});
    std::vector<std::string> got;
    auto req = client().get("https://res.test/notice/policy/pelvarinpolicy.json",
                            [&](const HttpRequest& r) { got.push_back(r.text()); });
    step();
    EXPECT_TRUE(got.empty());
    step();
    EXPECT_EQ(got, std::vector<std::string>{"{\"policyText\":\"p\"}"});
}

// Routine parameters are kept across the wait, but `http` and `out` are plain pointers, so both
// targets must outlive the routine. An HTTP failure ends up in `out` as the error text.
Routine fetch(HttpClient* http, std::string url, std::string* out) {
    auto req = http->get(url);
    co_await *req;
    *out = req->error().empty() ? req->text() : req->error();
}

TEST_F(HttpServiceTest, ARoutineCanAwaitARequest) {
    http->routeGet("http://cfg.test/h5/getdata/*", {404, ""});
    std::string out;
    engine().routines().startRoutine(fetch(&client(), "http://cfg.test/h5/getdata/?gameid=1", &out));
    step(4);
    EXPECT_EQ(out, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(http->requests().back().url, "http://cfg.test/h5/getdata/?gameid=1");
}

} // namespace
} // namespace plat::test
